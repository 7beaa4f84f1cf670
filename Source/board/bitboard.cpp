#include "board/bitboard.h"
