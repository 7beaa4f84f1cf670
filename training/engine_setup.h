// The start-up the training tools need from the engine: attack tables, keys,
// default settings and, for the hand-crafted evaluation, its tables.
#pragma once
#include "board/bitboard.h"
#include "eval/eval_params.h"
#include "eval/hce.h"
#include "frontend/settings.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

inline void training_engine_init()
{
    init_attack_tables();
    zobrist_init();
    kpk_bitbase_init();
    settings_init_defaults();
    engine_state_init_defaults();
    eval_params_set();
}
