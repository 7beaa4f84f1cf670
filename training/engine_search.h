// The engine's own search for the training tools: one thread, run in this
// thread on the game position (game_data), as the engine's batch search runs
// it, with the evaluation's noise and the tablebases off.
#pragma once
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "eval/eval_params.h"
#include "eval/network.h"

// Tables, the game block, a transposition table of hash_mb and the built-in
// network; false when memory is short.
bool engine_search_init(int hash_mb);

// Forgets what earlier searches stored (transposition table and evaluation
// caches): a new game, or another engine configuration.
void engine_search_forget();

// Searches the game position for nodes (0: no limit) or seconds per move
// (0: no limit) and returns the move, with the score for the side to move.
Move engine_search(uint64_t nodes, float seconds, int* score);

// Whether the evaluation entry sends the position to the network when the
// network is on (the engine's own choice, whatever evaluation is in use).
bool network_would_evaluate(const Position* pos);

// An evaluation the engine can play with: the hand-crafted one ("hce", or
// "hce:FILE" with the parameters of a file in "params.txt" form), the
// built-in network ("embedded") or a network file, loaded once and switched
// to for each move, so that two configurations can meet in one process.
struct EngineConfig {
    uint8_t use_network;
    Network net;
    std::vector<EvalParam> params;  // the hand-crafted evaluation's table
};

// Loads the configuration named; false (with a message) when the file is no
// network. Call after engine_search_init.
bool engine_config_load(EngineConfig* c, const char* name);
// Makes the engine evaluate with c.
void engine_config_use(const EngineConfig* c);
