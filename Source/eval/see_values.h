// Exchange value of each piece type; the evaluation-parameter builder rewrites it.
#pragma once
#include <cstdint>

extern int16_t see_value[8];
