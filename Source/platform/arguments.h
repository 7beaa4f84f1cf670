// The program's command-line words, in UTF-8 on every system. The system's
// own entry (platform/<system>/arguments.cpp, part of the programs only)
// takes the words in the form the system gives them and hands them on.
#pragma once

// The program's start, given the words in UTF-8 (frontend/main.cpp).
int program_main(int argc, char** argv);
