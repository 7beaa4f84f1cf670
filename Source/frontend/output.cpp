/*
 * Sends each line to standard output and then to the optional log under one lock, so that lines
 * from several threads do not mix. A failed write sets a flag that stays set and is read through
 * output_failed. A line is logged only while settings.Log is set and log_file is open.
 */
#include "frontend/output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/settings.h"
#include "platform/std_streams.h"

SpinLock output_lock;
FILE* log_file = nullptr;

static const char log_file_name[] = "ormick.log";

// Any thread prints; the control loop reads it.
static std::atomic<bool> write_failed{false};

void print_line(const char* text)
{
    spin_lock_acquire(output_lock);
    // What was printed to the stream directly comes first.
    std::fflush(stdout);
    // The line and its end in one write where they fit.
    static char line[4096];
    size_t n = std::strlen(text);
    bool ok;
    // A text of 4095 characters still fits with its newline; a longer one takes two writes under
    // the same lock.
    if (n < sizeof line) {
        std::memcpy(line, text, n);
        line[n] = '\n';
        ok = std_output_write(line, n + 1);
    } else {
        ok = std_output_write(text, n) && std_output_write("\n", 1);
    }
    if (!ok)
        write_failed.store(true, std::memory_order_relaxed);
    log_line(text);
    spin_lock_release(output_lock);
}

bool output_failed()
{
    return write_failed.load(std::memory_order_relaxed);
}

void log_line(const char* text)
{
    if (!settings.Log || !log_file)
        return;
    std::fputs(text, log_file);
    std::fputc('\n', log_file);
    std::fflush(log_file);
}

void format_text(char* buffer, int size, const char* format, ...)
{
    if (size <= 0)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size_t(size), format, args);
    va_end(args);
    buffer[size - 1] = 0;
}

void open_log_file()
{
    if (log_file)
        return;
    FILE* existing = std::fopen(log_file_name, "r");
    if (existing) {
        // Closed before the removal, since Windows refuses to delete a file that is open. If
        // removal fails, logging is switched off.
        std::fclose(existing);
        if (std::remove(log_file_name) != 0) {
            print_line("log file in use.");
            settings.Log = 0;
            return;
        }
    }
    log_file = std::fopen(log_file_name, "w");
}

void close_log_file()
{
    if (log_file)
        std::fclose(log_file);
    log_file = nullptr;
}

void output_init()
{
    std_streams_setup();
}
