// The engine's draws from the standard generator, always 0..32767.
#pragma once
#include <cstdlib>

inline int engine_rand()
{
    return std::rand() & 0x7FFF;
}

inline void engine_srand(unsigned seed)
{
    std::srand(seed);
}
