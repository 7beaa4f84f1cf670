// The fixed table of position keys by [piece code][square].
#pragma once
#include <cstdint>

// Row 0 doubles as the en-passant keys (by square) and the castling-rights
// keys (by rights value 0-15).
extern uint64_t zobrist[16][64];

// Generates the table once; later calls do nothing.
void zobrist_init();
// Fills keys with the fixed sequence; returns the number of candidates
// discarded for too few set bits. Prints "bad hashcode" for close keys.
int zobrist_generate(uint64_t keys[16][64]);
