/*
 * Checks the two file helpers of the tools: reading lines into a buffer of fixed size, and telling
 * whether two names lead to the same file. read_all collects each line with its cut flag until the
 * reader reports the end, and the tests compare that with tables or try several names for one
 * file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/tool_files.h"
#include "tools_test_util.h"

namespace {

struct ReadLine {
    std::string text;
    bool cut;
};

std::vector<ReadLine> read_all(const std::string& content, int size)
{
    write_file("lines.txt", content);
    FILE* f = std::fopen("lines.txt", "rb");
    EXPECT_NE(f, nullptr);
    std::vector<ReadLine> out;
    // Eight spare bytes lie beyond the size given to the reader, so a write just past the end
    // changes a '#'.
    std::vector<char> buffer(size_t(size) + 8, '#');
    bool cut = false;
    // A negative length means the end of the file; 0 is an empty line and must not stop the loop.
    for (int len; (len = read_whole_line(f, buffer.data(), size, &cut)) >= 0;) {
        EXPECT_EQ(len, int(std::string(buffer.data()).size()));
        EXPECT_EQ(buffer[size_t(size)], '#') << "written past the buffer";
        out.push_back({buffer.data(), cut});
    }
    std::fclose(f);
    return out;
}

} // namespace

class ToolFiles : public ScratchDir {};

TEST_F(ToolFiles, WholeLinesCutToTheBuffer)
{
    struct Case {
        const char* what;
        std::string content;
        std::vector<ReadLine> lines;
    } cases[] = {
        {"line ends", "a\nbc\r\n\nd", {{"a", false}, {"bc", false}, {"", false}, {"d", false}}},
        {"long line cut, its tail is no line", "0123456789abc\nxy\n", {{"012345678", true}, {"xy", false}}},
        {"a full line with its CR is not cut", "012345678\r\n", {{"012345678", false}}},
        {"a cut line loses its CR too", "0123456789\r\n", {{"012345678", true}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        // Size 10 leaves room for nine characters and the terminator, so "0123456789" is cut after
        // the 8.
        std::vector<ReadLine> got = read_all(c.content, 10);
        // ASSERT, because the loop below indexes the expected lines by the number read.
        ASSERT_EQ(got.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.what;
            EXPECT_EQ(got[i].cut, c.lines[i].cut) << c.what;
        }
    }
}

TEST_F(ToolFiles, SameFileByIdentityNotName)
{
    write_file("a.epd", "x");
    // Same content as a.epd, so a comparison by content would wrongly match them.
    write_file("b.epd", "x");
    std::filesystem::create_directory("sub");
    std::filesystem::create_hard_link("a.epd", "sub/link.epd");
    EXPECT_TRUE(same_file("a.epd", "./a.epd"));
    EXPECT_TRUE(same_file("a.epd", "sub/../a.epd"));
    EXPECT_TRUE(same_file("a.epd", (dir / "a.epd").string().c_str()));
    EXPECT_TRUE(same_file("sub/link.epd", "a.epd"));
    EXPECT_FALSE(same_file("a.epd", "b.epd"));
    EXPECT_FALSE(same_file("a.epd", "missing.epd"));
    // A missing file is not the same as anything, even under an identical name.
    EXPECT_FALSE(same_file("missing.epd", "missing.epd"));
}

