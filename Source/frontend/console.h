// The console mode's command interpreter: a person's commands for the game,
// its searches and the developer views, while EngineState.uci_mode is 0.
#pragma once

// The words of one console command: word 0 the name, 1 to 9 its arguments,
// missing words empty.
constexpr int CONSOLE_WORDS = 10;
constexpr int CONSOLE_WORD_SIZE = 128;
struct ConsoleCommand {
    char word[CONSOLE_WORDS][CONSOLE_WORD_SIZE];
    const char* line; // the whole command line
};

// Executes one console command line. While a search runs only "quit" and "."
// act; every other command is ignored.
void console_command(const char* line);

// "set": changes a setting named by word 1 to the value of word 2 (and more).
void console_set(const ConsoleCommand* c);
