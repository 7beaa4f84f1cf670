// Move text for "position startpos moves ..." that only the fifty-move rule ends.
#pragma once
#include <string>

// The move text of plies knight moves from the start position, out and back:
// the fifty-move counter ends at plies.
inline std::string knight_shuffle(int plies)
{
    static const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves;
    for (int i = 0; i < plies; i++)
        moves += std::string(" ") + cycle[i % 4];
    return moves;
}
