// The program's command-line words, in UTF-8 on every system.
#pragma once

// Replaces the words main was given by the command line's words in UTF-8
// where the system hands main a narrower form (on Windows, the code page,
// which loses every letter beyond it); elsewhere leaves them as they are.
void utf8_arguments(int* argc, char*** argv);
