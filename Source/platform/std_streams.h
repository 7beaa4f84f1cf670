// Standard output set up for a peer that reads line by line.
#pragma once

// Every line reaches the peer as it is printed, and a peer that closes its
// end does not end the process.
void std_streams_setup();

// Whether standard output is a pipe (or socket, or a terminal that hung up)
// whose reader has closed its end, so nothing written can ever be read.
// Cheap enough to ask often; false for files and a closed output.
bool std_output_reader_gone();
