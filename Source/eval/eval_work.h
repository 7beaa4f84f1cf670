// Per-thread scratch record of one evaluation. The evaluation defines its fields.
#pragma once

#include "eval/nn_work.h"

struct EvalWork {
    NetWork net;  // the network area; it follows the hand-crafted evaluation's fields
};
