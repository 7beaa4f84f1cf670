// The global search control and result block shared by the front end and the search.
#pragma once
#include <cstdint>

#include "search/shared_value.h"

enum SearchState : uint8_t {
    SEARCH_IDLE = 0,
    SEARCH_GO = 1,
    SEARCH_GO_PONDER = 2,
    SEARCH_RUNNING = 3,
    SEARCH_PONDERING = 4,
    SEARCH_BATCH = 5,
    SEARCH_FINISHED = 0x10, // ORed in when the search has ended
};

struct SearchControl {
    uint8_t threads;
    uint8_t hash_mode;        // 0 off, 1 on and cleared per console analysis, 2+ kept
    int32_t hash_mb;
    uint16_t generation;      // 1-31, 0 after "ucinewgame"
    int16_t ponder;
    float move_overhead;      // seconds
    uint8_t root_side;
    uint8_t multipv;
    AcquireRelease<uint8_t> state; // SearchState
    uint64_t node_limit;      // per thread, 0 none
    int8_t depth_limit;
    uint8_t level_moves;      // 0 clock, 1 fixed time per move, 40 movestogo, N console level
    float level_time;
    float increment;
    float clock[2];
    int16_t moves_to_go;
    float target_time;
    AcquireRelease<float> elapsed; // refreshed by the control thread and the master
    AcquireRelease<uint8_t> stop;
    float calibration_nps;
    float max_elo;
    float nps_limit;
    uint16_t nps_throttle;
    AcquireRelease<int8_t> depth; // the master's iteration depth
    // The root result as the master publishes it; the time check reads it meanwhile.
    AcquireRelease<int8_t> result_depth;
    uint8_t seldepth;
    AcquireRelease<int16_t> score;
    uint16_t pv[70];
    AcquireRelease<int8_t> best_change_depth;
    AcquireRelease<uint8_t> single_reply;
    uint8_t completed_depth;
    AcquireRelease<int16_t> score_by_depth[70];
    uint64_t nodes_by_depth[70];
    uint64_t totals[8];       // nodes, evals, eval-cache hits, tt probes, tt hits, pawn probes, pawn hits, tb hits
    float hash_fill;
    AcquireRelease<int32_t> root_wdl; // the helpers read it while the master probes
    int16_t root_tb_score[2];
    uint16_t tb_move;
};

extern SearchControl search_control;

// The start-up values (written before the command-line switches).
void search_control_init_defaults();
