// The engine's own natural exponential and logarithm in double precision.
// Every evaluation turns the network's output into centipawns through both,
// so they are computed here, the same way on every system, rather than by
// each C library's own (whose last bits and speed differ).
#pragma once

// e^x, within one unit in the last place; 0 below -745.2, infinity above 709.8.
double engine_exp(double x);
// ln x for x > 0, within one unit in the last place; -infinity at 0, NaN below.
double engine_log(double x);
