// Per-thread scratch record of one evaluation. The evaluation defines its fields.
#pragma once

struct EvalWork {
};
