// The PGN scanner: games with engine evaluations in their comments become
// EPD positions (forms as in game_positions.h).
#pragma once

// Scans the PGN file and writes the positions of its games in the form (1 to
// 4) into the output file, and form 1's refutation lines into "tmpX.epd". An
// empty output name becomes "tmp.epd" (written into output_name, which must
// hold 8 bytes). Nothing is done when a file cannot be opened; an output that
// is the PGN file itself ends the program with exit code 1.
void scan_pgn(const char* pgn_name, char* output_name, int form);

// The score that a comment gives the move before it, from the view of the
// side that moved: 0 for "book"; SCORE_UNUSABLE when it holds no usable number.
int comment_score(const char* text, bool white_moved);
