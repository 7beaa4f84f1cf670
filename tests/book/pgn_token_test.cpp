/*
 * Checks how PGN text is cut into tokens. The tokenizer keeps its place between calls: passing a
 * text starts it, passing null continues, and a null result marks the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/pgn_token.h"

namespace {

// Copies each token into a string before asking for the next, so the list does not depend on how
// long a returned pointer stays valid.
std::vector<std::string> tokens_of(const char* text)
{
    std::vector<std::string> out;
    for (const char* t = pgn_next_token(text); t; t = pgn_next_token(nullptr))
        out.push_back(t);
    return out;
}

TEST(PgnToken, SplitsMoveTextMarksAndWords)
{
    struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"1. e4 e5 2.Nf3", {"1.", "e4", "e5", "2.Nf3"}},
        {"e4{book}e5", {"e4", "{", "book", "}", "e5"}},
        {"(1... c5)$1 1-0", {"(", "1...", "c5", ")", "$1", "1-0"}},
        {"  {  }  ", {"{", "}"}},
        {"", {}},
        {"    ", {}},
        // Control characters and non-ASCII bytes drop out without splitting.
        {"Gr\xC3\xBCnfeld e4\r", {"Grnfeld", "e4"}},
        {"e4\tNf3", {"e4Nf3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
}

TEST(PgnToken, LongWordKeeps255Characters)
{
    std::string text = std::string(400, 'a') + " b";
    std::vector<std::string> t = tokens_of(text.c_str());
    // Two tokens, not three: the characters of the long word that do not fit are dropped, not
    // handed out as another token.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], std::string(PGN_TOKEN_SIZE - 1, 'a'));
    EXPECT_EQ(t[1], "b");
}

TEST(PgnToken, ContinuesWhereItStoppedAndEndsForGood)
{
    EXPECT_STREQ(pgn_next_token("a b"), "a");
    EXPECT_STREQ(pgn_next_token(nullptr), "b");
    // Asked twice, because a call after the end must not start the old text over.
    EXPECT_EQ(pgn_next_token(nullptr), nullptr);
    EXPECT_EQ(pgn_next_token(nullptr), nullptr);
    EXPECT_STREQ(pgn_next_token("c"), "c"); // a new text starts afresh
}

} // namespace
