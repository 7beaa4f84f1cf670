// The one line printer for protocol lines and messages, and the log file.
#pragma once
#include <cstdio>

#include "platform/spin_lock.h"

extern SpinLock output_lock;
extern FILE* log_file;

// Prints text and a newline to standard output, flushes, copies it to the log.
void print_line(const char* text);
// Whether a line could not be written to standard output: the client that
// reads it is gone, or there is no output at all. A full pipe is waited for.
bool output_failed();
// Writes text and a newline to the log only, when logging is on.
void log_line(const char* text);
// printf into a bounded buffer; always terminated, cut when too long.
void format_text(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Opens "ormick.log" (deleting an old one) unless it is open already.
void open_log_file();
// Closes the log file (end of run).
void close_log_file();
// Line-buffered standard output and no death by SIGPIPE.
void output_init();
