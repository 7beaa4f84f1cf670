// The per-thread search block, its stacks and table entries, and the globals.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/eval_work.h"
#include "search/search_control.h"
#include "search/shared_value.h"

constexpr int HISTORY_SIZE = 1024;       // game line (at most 883) + search path + 1
constexpr int SEARCH_STACK_SIZE = 70;
constexpr int MAX_MOVES_PER_PLY = 330;   // room for one ply's list and its terminator
constexpr int MOVE_STORAGE_SIZE = SEARCH_STACK_SIZE * MAX_MOVES_PER_PLY;
constexpr int EVAL_CACHE_SIZE = 32768;
constexpr int PAWN_HASH_SIZE = 16384;
constexpr int MAX_THREADS = 160;

enum NodeType : int16_t { ALL = -1, PV = 0, CUT = 1 };

struct MoveRecord {
    Move move;       // MOVE_LIST_END in the terminating record
    int16_t score;   // ordering score, written by the picker
    uint8_t piece;   // code of the moving man
    uint8_t captured; // code on the destination; 0 for quiet, castling, en passant
};
static_assert(sizeof(MoveRecord) == 6);

// The position before one move.
struct HistoryEntry {
    uint64_t key;
    uint64_t pawn_key;
    Move move;        // as made (castling normalised); MOVE_NONE for a null move
    uint8_t captured; // type taken on the destination; 0 also for en passant
    uint8_t ep_square;
    uint64_t touched;
    uint8_t rule50;
    uint8_t castling_rights;
};

struct SearchStackEntry {
    int16_t node_type;
    int16_t depth;
    int16_t eval;
    int16_t alpha;
    int16_t beta;
    uint16_t in_check;
    int8_t reduction;
    uint8_t iid;
    uint16_t move_flags;
    int16_t threat[2];
    int16_t move_count;
    int32_t tb_result;
    uint16_t hash_move;
    uint16_t killer[2];
    uint16_t evasion_killer;
    uint8_t checker;
    uint16_t picker_stage;
    MoveRecord* moves;   // first record of this ply's list
    MoveRecord* current; // record being worked on
};

struct EvalCacheEntry {
    uint64_t key;
    uint16_t threat[2];
    int16_t hce_score;
    int16_t nn_score;
};
static_assert(sizeof(EvalCacheEntry) == 16);

struct PawnHashEntry {
    uint64_t key;
    int32_t white;
    int32_t black;
};

struct ThreadData {
    HistoryEntry history[HISTORY_SIZE];
    SearchStackEntry stack[SEARCH_STACK_SIZE];
    MoveRecord move_storage[MOVE_STORAGE_SIZE];
    int16_t history_score[16][64];
    uint16_t counter_move[16][64];
    uint16_t counter_move2[16][64];
    uint16_t followup_move[16][64];
    EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];
    PawnHashEntry pawn_hash[PAWN_HASH_SIZE];
    EvalWork eval_work;
    Position pos;
    uint16_t pv[SEARCH_STACK_SIZE];
    int16_t history_count;
    int16_t ply;
    uint16_t last_move;
    uint8_t thread_index; // 0 master, 1-159 helpers, 255 the game block
    Relaxed<uint8_t> iteration_depth; // read by the other helpers
    AcquireRelease<uint8_t> root_fail; // read by the time check
    AcquireRelease<int8_t> result_depth; // with root_score, read by the master during the search
    uint8_t seldepth;
    uint32_t seed;
    AcquireRelease<int16_t> root_score;
    int16_t root_eval;
    uint64_t node_limit;
    // Statistics counters, consecutive; summed by the thread that prints.
    Relaxed<uint64_t> nodes;
    Relaxed<uint64_t> tb_hits;
    Relaxed<uint64_t> evals;
    Relaxed<uint64_t> eval_cache_hits;
    Relaxed<uint64_t> tt_probes;
    Relaxed<uint64_t> tt_hits;
    Relaxed<uint64_t> pawn_probes;
    Relaxed<uint64_t> pawn_hits;
};

// The evaluation-cache slot of a position: by key, one per side to move.
inline EvalCacheEntry* eval_cache_slot(ThreadData* td, uint64_t key, int side)
{
    return &td->eval_cache[(key & 0x7FFE) + side];
}

extern AcquireRelease<ThreadData*> thread_data[MAX_THREADS];
extern ThreadData* game_data;

// Allocates game_data zeroed and sets it up as the game's block; 0 on success.
int alloc_game_data();
void free_game_data();
// Points the move lists of plies 0 and 1 at records 0 and 1.
void init_move_lists(ThreadData* td);
