// The console's game: set-up, moves and replay of the stored line, PGN and
// EPD files, and the board editor.
#pragma once

// Prints the board, after the last move and the evaluation when debugging.
void show_board();
// Ends the game line after a set-up: nothing stored to replay.
void console_new_game();
void console_set_fen(const char* fen);
// A typed move: made when it names one legal move, else "invalid: ...".
void console_play_move(const char* text);
void console_undo();
void console_redo();
void console_jump(int move_number);
// "get": the position of the line of "test.epd" with id word.
void console_get_epd(const char* id);
void console_load_pgn(const char* file, const char* tag);
void console_save_pgn();
void console_edit_board();
