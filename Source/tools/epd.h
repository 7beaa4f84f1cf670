// One EPD line split into its position text and the operands the engine uses.
#pragma once

struct EpdRecord {
    char fen[128];
    char bm[64];
    char am[64];
    char ce[64];
    char sc[64];
    char gr[16];
    char id[256];
    char c0[256];
};

// Fills every field (absent opcodes leave theirs empty); always returns 1.
int parse_epd_line(const char* line, EpdRecord* out);
