// Rules of the per-thread evaluation cache that both evaluators share.
#pragma once
#include <cstdint>

// A score field that holds nothing for the slot's key: an evaluator whose
// store changes a slot's key writes it into the other evaluator's field.
constexpr int16_t EVAL_CACHE_NONE = INT16_MIN;

// Empties the evaluation caches of every allocated thread block; for a new
// network, a change of Use_NN_eval and a rebuilt parameter table (control
// thread, no search running).
void eval_cache_clear_all();

// Empties the pawn hashes of every allocated thread block: their scores
// belong to the parameter table they were computed with.
void pawn_hash_clear_all();
