// Syzygy tablebases as the engine sees them: set-up from the path list and the probes.
#pragma once
#include <cstdint>

struct Position;

// Men (kings included) of the largest registered table; 0 when none is registered.
extern uint32_t tb_max_pieces;

// Registers the tables found in a ";"-separated list of directories ("" or "<empty>":
// none) and prints "info string found %d tablebases". Must not run during a search.
void tb_setup_paths(const char* paths);

// A root move and its value: WDL code bits 0-3, to-square 4-9, from-square 10-15,
// promotion 16-18 (1 queen, 2 rook, 3 bishop, 4 knight), en passant bit 19, |DTZ| 20-31.
typedef uint32_t TbResult;

// Engine WDL codes for the side to move: 0 loss, 1 blessed loss, 2 draw, 3 cursed win,
// 4 win; -1 when the tables give no answer (castling rights, too many men, no table).
int tb_probe_wdl_pos(const Position* pos);
// The root's WDL code (also in wdl), its |DTZ| and the move that keeps the value best
// under the fifty-move rule; -1 (nothing stored) without an answer. Not thread-safe:
// one caller at a time (the DTZ cache has no lock).
int tb_probe_root_position(const Position* pos, int* wdl, int* dtz, uint16_t* move);
uint16_t tb_result_to_move(TbResult result);
