// Iterative deepening: the body of every search thread.
#pragma once

// Searches the root of block thread_index (prepared for this search by
// init_thread_data) one depth at a time, each depth as one or more MultiPV
// lines through aspiration windows, until the stop flag, a proven mate or a
// limit ends it. Thread 0 also builds the search tables, probes the
// tablebases, publishes its results and, at its end, stops the helpers.
void search_thread_main(int thread_index);
