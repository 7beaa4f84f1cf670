/*
 * Judges the engine's printed lines: two helpers count matching ones, and expect_legal_answer
 * tries the moves of the last line on the given position.
 */
#include "engine_answers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "board/makemove.h"
#include "board/movetext.h"
#include "engine_process.h"

int count_equal(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l == text;
    return n;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return int(lines_with(lines, prefix).size());
}

std::string expect_legal_answer(Position* pos, const std::vector<std::string>& lines)
{
    std::string line = lines.empty() ? "no answer" : lines.back();
    char best[16] = "", ponder[16] = "";
    int words = std::sscanf(line.c_str(), "bestmove %15s ponder %15s", best, ponder);
    EXPECT_GE(words, 1) << line;
    Move m = parse_uci_move(pos, best);
    EXPECT_NE(m, MOVE_NONE) << line;
    if (m != MOVE_NONE && words == 2) {
        // The ponder move answers the best move, so it is parsed with that move made; unmake_move
        // then restores pos for the caller.
        make_move(pos, m);
        EXPECT_NE(parse_uci_move(pos, ponder), MOVE_NONE) << line;
        unmake_move(pos);
    }
    return best;
}
