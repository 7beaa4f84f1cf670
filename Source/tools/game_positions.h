// Replays one scanned game and writes its positions in one of four forms.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int SCAN_MOVE_TEXT = 8;      // a move as written, at most 7 characters
constexpr int16_t SCORE_NO_COMMENT = -30000;
constexpr int16_t SCORE_UNUSABLE = -29999; // a comment without a usable number

// One move of a scanned game; the score is the evaluation after the move from
// the view of the side that made it.
struct ScanMove {
    char text[SCAN_MOVE_TEXT];
    int16_t score;
};

enum GameResult { WHITE_WON, BLACK_WON, DRAWN };

// Output forms: 1 annotated listing with suspected blunders ("am" lines, and
// the refutations as "bm" lines, also into second_file), 2 tuning lines with
// the result, 3 best moves of the opening, 4 rook and pawn against rook.
// The game is replayed on the game position from setup_fen ("" for the
// standard start) until a move cannot be read; *written counts the positions
// written (in form 1 its "am" and "bm" lines).
void write_game_positions(FILE* out, FILE* second_file, const ScanMove* moves, int count, const char* setup_fen,
                          int form, int result, int* written);
