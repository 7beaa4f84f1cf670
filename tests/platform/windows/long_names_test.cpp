// Names of 260 characters and more on Windows: a full path takes the long
// form, which the system calls accept beyond MAX_PATH even where the system
// does not allow long paths; every other name stays as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/windows/wide_name.h"

namespace {

// A folder path below root of about the given length, folders of 50 letters.
std::wstring deep(const std::wstring& root, size_t length, wchar_t separator)
{
    std::wstring path = root;
    for (int i = 0; path.size() < length; i++)
        path += std::wstring(50, wchar_t(L'a' + i % 26)) + separator;
    return path;
}

std::wstring backslashed(std::wstring s)
{
    for (wchar_t& c : s)
        if (c == L'/')
            c = L'\\';
    return s;
}

std::wstring long_form(const std::wstring& name)
{
    wchar_t wide[WIDE_NAME_CHARS];
    name.copy(wide, name.size());
    wide[name.size()] = 0;
    EXPECT_TRUE(long_name_form(wide, WIDE_NAME_CHARS));
    return wide;
}

} // namespace

TEST(LongNames, FullPathsTakeTheLongFormOthersStay)
{
    const std::wstring mixed = deep(L"C:/", 300, L'/') + L"x\\book.bin";
    const std::wstring unc = deep(L"//server/share/", 300, L'\\') + L"book.bin";
    struct Case {
        std::wstring name, expected;
    } cases[] = {
        {mixed, L"\\\\?\\" + backslashed(mixed)},
        {backslashed(mixed), L"\\\\?\\" + backslashed(mixed)},
        {unc, L"\\\\?\\UNC" + backslashed(unc).substr(1)},
        {deep(L"D:\\", 300, L'\\') + L"sub\\..\\t.rtbw", L"\\\\?\\" + deep(L"D:\\", 300, L'\\') + L"t.rtbw"},
        // Already in the system's own forms, relative, or short: as they are.
        {L"\\\\?\\" + backslashed(mixed), L"\\\\?\\" + backslashed(mixed)},
        {deep(L"\\\\.\\", 300, L'\\'), deep(L"\\\\.\\", 300, L'\\')},
        {deep(L"", 300, L'/') + L"book.bin", deep(L"", 300, L'/') + L"book.bin"},
        {deep(L"..\\", 300, L'\\') + L"book.bin", deep(L"..\\", 300, L'\\') + L"book.bin"},
        {L"C:/short/book.bin", L"C:/short/book.bin"},
        {deep(L"C:/", 200, L'/') + L"book.bin", deep(L"C:/", 200, L'/') + L"book.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(long_form(c.name), c.expected) << std::filesystem::path(c.name).string();
}

TEST(LongNames, NoRoomForTheLongFormIsRefused)
{
    std::wstring name = deep(L"C:\\", 300, L'\\') + L"book.bin";
    wchar_t wide[WIDE_NAME_CHARS];
    name.copy(wide, name.size());
    wide[name.size()] = 0;
    EXPECT_FALSE(long_name_form(wide, int(name.size()) + 2));
}

// A file at a full path of over 300 characters, in UTF-8 with a letter
// beyond ASCII, opens, reads and compares through the files layer. (The
// folders are made and removed by the system calls in the long form: the C++
// library's own file system calls stop at MAX_PATH here.)
TEST(LongNames, FileAtALongPathOpens)
{
    namespace fs = std::filesystem;
    std::vector<std::wstring> folders = {fs::absolute(fs::path(::testing::TempDir()) / "long_names").wstring()};
    for (int i = 0; folders.back().size() < 300; i++)
        folders.push_back(folders.back() + L"\\" + std::wstring(40, wchar_t(L'a' + i)) + L"\u00fc");
    for (const std::wstring& f : folders)
        CreateDirectoryW(long_form(f).c_str(), nullptr);
    const fs::path file = fs::path(folders.back()) / L"buch.bin";
    const std::string name = reinterpret_cast<const char*>(file.u8string().c_str());
    ASSERT_GE(name.size(), size_t(MAX_PATH));

    FILE* out = open_file(name.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("12345", out);
    std::fclose(out);
    uint64_t size = 0;
    EXPECT_TRUE(regular_file_size(name.c_str(), &size));
    EXPECT_EQ(size, 5u);
    const std::string slashed = reinterpret_cast<const char*>(file.generic_u8string().c_str());
    EXPECT_NE(slashed, name);
    EXPECT_TRUE(same_file(name.c_str(), slashed.c_str()));
    FILE* in = open_file(name.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(file_length(in), 5);
    std::fclose(in);

    EXPECT_TRUE(DeleteFileW(long_form(file.wstring()).c_str()));
    for (size_t i = folders.size(); i-- > 0;)
        EXPECT_TRUE(RemoveDirectoryW(long_form(folders[i]).c_str()));
}
