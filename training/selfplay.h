// One self-play game for the training data: a varied start, then the
// engine's choice at a fixed node budget for every move, with the
// adjudications of a tournament manager. Each kept position is recorded with
// the score of its search and, once the game is over, the game's result.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine_search.h"
#include "train_data.h"

struct SelfPlayOptions {
    int nodes = 8000;          // per move (0: no limit)
    float seconds = 0;         // per move (0: no limit)
    int random_plies = 4;      // uniformly drawn legal moves after the opening position
    int resign_score = 1000;   // resign: this score or more, for the same side ...
    int resign_plies = 8;      // ... on this many plies in a row
    int draw_score = 10;       // agree a draw: scores within this ...
    int draw_plies = 12;       // ... on this many plies in a row ...
    int draw_from_ply = 80;    // ... once the game is this long
    int max_plies = 600;       // a draw when the game gets this long
};

// Draw generator of a game: the same seed plays the same game.
inline uint64_t selfplay_mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Plays a game from fen with the draws of seed on the game position
// (engine_search_init first; the search's tables are cleared first) and appends its kept records (the first marked as the game's start) to out.
// Returns the result for White (0, 1, 2), or -1 when the random plies ran
// into the end of the game (nothing is kept then).
// sides[0] plays White and sides[1] Black; with sides null the engine plays
// both as it is set.
int selfplay_game(const std::string& fen, uint64_t seed, const SelfPlayOptions& o,
                  std::vector<TrainRecord>* out, const EngineConfig* const* sides = nullptr);

// The FEN fields of the lines of an EPD file.
std::vector<std::string> selfplay_openings(const char* path);
