// The global search control and result block shared by the front end and the search.
#pragma once
#include <atomic>
#include <cstdint>

enum SearchState : uint8_t {
    SEARCH_IDLE = 0,
    SEARCH_GO = 1,
    SEARCH_GO_PONDER = 2,
    SEARCH_RUNNING = 3,
    SEARCH_PONDERING = 4,
    SEARCH_BATCH = 5,
    SEARCH_FINISHED = 0x10, // ORed in when the search has ended
};

// A field that the control thread and the search threads use at the same
// time. Every access is atomic: loads acquire, stores release, so whatever a
// thread wrote before a store is visible to the thread whose load sees it.
// The record stays plain data; it is copied only while no search runs, so
// one field set from another goes through T (a = T(b)), not a plain copy.
template <typename T>
struct SharedValue {
    T value;

    operator T() const { return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_acquire); }
    SharedValue& operator=(T v)
    {
        std::atomic_ref<T>(value).store(v, std::memory_order_release);
        return *this;
    }
    // Sets bits without losing a concurrent change of the others.
    void set_bits(T bits) { std::atomic_ref<T>(value).fetch_or(bits, std::memory_order_acq_rel); }
    // Replaces the value only while it is still expected; 1 when it did.
    int replace_if(T expected, T desired)
    {
        return std::atomic_ref<T>(value).compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
    }
};

// A statistics counter that only its own thread changes while others read
// it: relaxed loads and stores, no locked read-modify-write, so that counting
// costs what a plain add costs.
struct Counter {
    uint64_t value;

    operator uint64_t() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(value)).load(std::memory_order_relaxed);
    }
    Counter& operator=(uint64_t v)
    {
        std::atomic_ref<uint64_t>(value).store(v, std::memory_order_relaxed);
        return *this;
    }
    void operator++(int) { *this = uint64_t(*this) + 1; }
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
    SharedValue<uint8_t> state; // SearchState
    uint64_t node_limit;      // per thread, 0 none
    int8_t depth_limit;
    uint8_t level_moves;      // 0 clock, 1 fixed time per move, 40 movestogo, N console level
    float level_time;
    float increment;
    float clock[2];
    int16_t moves_to_go;
    float target_time;
    SharedValue<float> elapsed; // refreshed by the control thread and the master
    SharedValue<uint8_t> stop;
    float calibration_nps;
    float max_elo;
    float nps_limit;
    uint16_t nps_throttle;
    SharedValue<int8_t> depth; // the master's iteration depth
    // The root result as the master publishes it; the time check reads it meanwhile.
    SharedValue<int8_t> result_depth;
    uint8_t seldepth;
    SharedValue<int16_t> score;
    uint16_t pv[70];
    SharedValue<int8_t> best_change_depth;
    SharedValue<uint8_t> single_reply;
    uint8_t completed_depth;
    SharedValue<int16_t> score_by_depth[70];
    uint64_t nodes_by_depth[70];
    uint64_t totals[8];       // nodes, evals, eval-cache hits, tt probes, tt hits, pawn probes, pawn hits, tb hits
    float hash_fill;
    SharedValue<int32_t> root_wdl; // the helpers read it while the master probes
    int16_t root_tb_score[2];
    uint16_t tb_move;
};

extern SearchControl search_control;

// The start-up values (written before the command-line switches).
void search_control_init_defaults();
