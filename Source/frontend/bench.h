// The batch modes: the benchmark (-bench, -pbench) and the analysis of an EPD
// test suite (-anepd). Both search in the control thread's care and end the run.
#pragma once

// Searches the 20 benchmark positions to a fixed depth and prints the time
// and node rate of each and of all.
void run_benchmark();
// Searches every position of EngineState.input_file, scores the engine's
// moves against the file's "bm", "am" and "c0" operands, writes move and
// score of each position to EngineState.output_file ("analysis.epd" when
// empty) and prints a summary. A file that cannot be opened, or an output
// that is the input itself, ends the program with exit code 1.
void run_epd_analysis();
