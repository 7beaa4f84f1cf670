// Standard output set up for a peer that reads line by line.
#pragma once

// Every line reaches the peer as it is printed, and a peer that closes its
// end does not end the process.
void std_streams_setup();
