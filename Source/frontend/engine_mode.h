// The engine mode: speed calibration, then the control loop until "quit".
#pragma once
#include <cstdint>

// Console flags: after each finished search the best move is played on the
// game board ("mv"); in self-play the next search is then requested at once.
extern int32_t engine_move;
extern int32_t self_play;

void run_engine_mode();
