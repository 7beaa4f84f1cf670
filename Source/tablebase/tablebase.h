// Syzygy tablebases as the engine sees them: set-up from the path list and the probes.
#pragma once
#include <cstdint>

// Men (kings included) of the largest registered table; 0 when none is registered.
extern uint32_t tb_max_pieces;

// Registers the tables found in a ";"-separated list of directories ("" or "<empty>":
// none) and prints "info string found %d tablebases". Must not run during a search.
void tb_setup_paths(const char* paths);
