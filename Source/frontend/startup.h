// The program's start-up, its command-line switches and the common clean-up.
#pragma once
#include <cstdint>

// Modes chosen by the switches.
enum RunMode : int {
    MODE_ENGINE = 1,
    MODE_ANALYSE_EPD = 2,
    MODE_SCAN_PGN1 = 3, // to MODE_SCAN_PGN1 + 3
    MODE_BENCH = 8,
    MODE_MAKE_BOOK = 9,
    MODE_MAKE_CONFIG = 10,
    MODE_MAKE_TUNE1 = 11,
    MODE_MAKE_TUNE2 = 12,
    MODE_TUNE1 = 13, // to MODE_TUNE1 + 3, refused
    MODE_MAKE_TRAIN_DATA = 17, // refused
};

// 1 under -pbench: the benchmark searches in the control thread.
extern int32_t bench_in_control_thread;
// The system timer period begun at start-up (ms), 0 when none was begun.
extern uint32_t timer_period;

// The whole run: start-up, the chosen mode, clean-up. Returns the exit code.
int run_program(int argc, char** argv);
// Applies the command-line switches to the active settings, the search
// control and the engine state. Returns 0, or 1 after a line that says why:
// a switch's value word missing or not of its kind (a number where one is
// needed), a tuning switch's rate or count out of range, a file name or
// folder list too long to keep.
int apply_switches(int argc, char** argv, int* run_mode);
// Hash size (MB) for runs limited by depth or nodes; others keep hash_mb.
int hash_for_limits(int hash_mb, int depth_limit, uint64_t node_limit);
