// Standard output set up for a peer that reads line by line.
#pragma once
#include <cstddef>

// Every line reaches the peer as it is printed, and a peer that closes its
// end does not end the process.
void std_streams_setup();

// Writes the bytes to standard output (with the C library's line ends),
// waiting while a pipe is full, whatever the descriptor's mode: a reader
// that is a moment behind loses nothing. False when they cannot all be
// written: the reader is gone, or there is no output.
bool std_output_write(const char* data, size_t size);

// Whether standard output is a pipe (or socket, or a terminal that hung up)
// whose reader has closed its end, so nothing written can ever be read.
// Cheap enough to ask often; false for files and a closed output.
bool std_output_reader_gone();
