// The command line as the C runtime splits it into words of UTF-16 (wmain,
// linked with -municode), each word converted to UTF-8 once. The words of
// main would be in the code page, which loses every letter beyond it.
#include <string>
#include <vector>
#include <windows.h>

#include "platform/arguments.h"

static std::string utf8_word(const wchar_t* word)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, word, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, word, -1, s.data(), n, nullptr, nullptr);
    s.resize(s.size() - 1);
    return s;
}

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> words;
    for (int i = 0; i < argc; i++)
        words.push_back(utf8_word(argv[i]));
    std::vector<char*> pointers;
    for (std::string& s : words)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return program_main(argc, pointers.data());
}
