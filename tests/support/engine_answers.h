// Checks of what the engine printed: counted lines and its answers.
#pragma once
#include <string>
#include <vector>

struct Position;

// The lines equal to text.
int count_equal(const std::vector<std::string>& lines, const std::string& text);
// The lines that begin with prefix.
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix);
// Checks that the last line, the answer, is a "bestmove" line naming a legal
// move of pos, and its ponder move, when there is one, a legal reply to it; a
// legal position never gets "0000". Returns the best move's text; pos is left
// as it was.
std::string expect_legal_answer(Position* pos, const std::vector<std::string>& lines);
