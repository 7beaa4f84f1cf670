// The command interpreter: one queued input line per call, UCI commands.
#pragma once
#include <cstdint>

constexpr char ENGINE_NAME[] = "Ormick 5.50";
constexpr char ENGINE_AUTHOR[] = "Pellacott";

// Why a finished search is not reported yet: it was a ponder search still
// waiting for "ponderhit" or "stop", or an "infinite" one waiting for "stop".
enum ReportHold : uint8_t { HOLD_PONDER = 1, HOLD_INFINITE = 2 };
extern uint8_t report_hold;

// A "position" whose FEN was refused: until the next accepted one there is
// no game position to search.
extern bool position_refused;

// Polls the input and executes at most one queued command; 1 when it did. In the engine mode
// the end of the input acts as "quit" once the queue is empty; the batch modes
// (benchmark, analysis, tools) only read what comes and never quit on it, so a
// closed standard input does not cut a batch run short.
int process_input_command();
extern bool quit_at_input_end;
// Set once the input has ended and every line of it was taken.
extern bool input_at_end;
// Keeps the depth and node limits of the start-up switches, and the start-up
// clock, as the base of every "go".
void uci_keep_switch_limits();
// Executes one UCI command line. During a search (running, pondering, or
// ended with its report held) "position", "setoption" and "_show" are kept
// for its end.
void uci_command(char* command);
// Runs the commands kept during the search that has just ended, in their order.
void run_held_commands();
// The next blank-separated word of text (at most 127 characters) in a static
// buffer that the next call overwrites.
const char* next_word(const char* text);
