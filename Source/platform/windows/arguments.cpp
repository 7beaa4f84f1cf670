// The command line as the system holds it, in UTF-16, split into words by
// the rules of the C library's own start-up, and carried on in UTF-8.
#include <string>
#include <vector>
#include <windows.h>

#include "platform/arguments.h"

static bool is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The program's name: up to the next blank, or in quotes taken as they are.
static const wchar_t* program_word(const wchar_t* p, std::wstring* word)
{
    bool quoted = false;
    for (; *p && (quoted || !is_blank(*p)); p++) {
        if (*p == L'"')
            quoted = !quoted;
        else
            *word += *p;
    }
    return p;
}

// One word after the program's name: 2n backslashes before a quote are n
// backslashes and the quote opens or closes a quoted part, 2n + 1 are n and
// a quote of the word; a doubled quote within a quoted part is a quote;
// other backslashes are themselves.
static const wchar_t* next_word(const wchar_t* p, std::wstring* word)
{
    bool quoted = false;
    for (;;) {
        size_t slashes = 0;
        while (p[slashes] == L'\\')
            slashes++;
        if (p[slashes] == L'"') {
            word->append(slashes / 2, L'\\');
            p += slashes;
            if (slashes % 2 || (quoted && p[1] == L'"')) {
                *word += L'"';
                p += slashes % 2 ? 1 : 2;
            } else {
                quoted = !quoted;
                p++;
            }
            continue;
        }
        word->append(slashes, L'\\');
        p += slashes;
        if (!*p || (!quoted && is_blank(*p)))
            return p;
        *word += *p++;
    }
}

static std::vector<std::wstring> command_line_words(const wchar_t* line)
{
    std::vector<std::wstring> words(1);
    const wchar_t* p = program_word(line, &words[0]);
    for (;;) {
        while (is_blank(*p))
            p++;
        if (!*p)
            return words;
        words.emplace_back();
        p = next_word(p, &words.back());
    }
}

// A word as the engine takes it. Its code-page form when that holds every
// letter and reads as UTF-8: then it is UTF-8 that a host passed through the
// code-page calls (or, seldom, a name the files layer still opens in its
// code-page form). Else its UTF-8 form, which holds every letter.
static std::string engine_word(const std::wstring& w)
{
    BOOL lost = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, nullptr, 0, nullptr, &lost);
    std::string s(size_t(n > 0 ? n : 1), '\0');
    if (n > 0 && !lost) {
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, s.data(), n, nullptr, &lost);
        if (!lost && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.c_str(), -1, nullptr, 0) > 0) {
            s.resize(s.size() - 1);
            return s;
        }
    }
    n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    s.assign(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    s.resize(s.size() - 1);
    return s;
}

void utf8_arguments(int* argc, char*** argv)
{
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    for (const std::wstring& w : command_line_words(GetCommandLineW()))
        words.push_back(engine_word(w));
    for (std::string& s : words)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    *argc = int(words.size());
    *argv = pointers.data();
}
