// The interim built-in network: until a trained one exists, the program
// carries a network that computes the tapered material + piece-square sum
// of the evaluation parameter table exactly.
//
// A linear score fits a leaky-rectifier layer because
// leaky(y) - leaky(-y) = 1.0625 y. Four first-layer units carry y_mg, -y_mg,
// y_eg and -y_eg (the other 636 stay zero); head 0 reads the middle-game
// pair, heads 1 and 2 the end-game pair, so the phase blend of the pass is
// the taper. Same-wing kings (bucket 0) use the *1 tables, kings on opposite
// wings (bucket 1) the *2 tables; kings use PST_K, pawns PST_P1/PST_P2, and
// the passed-pawn plane and the extra inputs stay zero.
#pragma once
#include <cmath>
#include <cstdio>
#include <vector>

#include "eval/eval_params.h"
#include "eval/network.h"

// One first-layer unit per 0.05 cp: every whole-centipawn value is an exact
// file weight. The heads turn 1.0625 units of 0.004 back into 1/166.67.
constexpr int INTERIM_UNITS_PER_CP = 20;
constexpr double INTERIM_CP_PER_OUTPUT = 166.6666717529297;

// File units of a value; false when it does not fit the 16-bit weights.
inline bool interim_units(double value, long* units)
{
    *units = std::lround(value);
    return *units >= -32768 && *units <= 32767;
}

// Builds the network from the current parameter table into net, its
// weights in block. False (with a message) when a value is out of range.
inline bool build_interim_network(Network* net, std::vector<float>* block)
{
    *net = Network{};
    net->format = 1;
    net->kind = 537;
    net->inputs = 1792;
    net->extra_inputs = 32;
    net->outputs = 5;
    net->hidden1 = 640;
    net->hidden2 = 0;
    net->count = int32_t(nn_weight_count(1792, 32, 640, 0, 5));
    block->assign(size_t(net->count), 0.0f);
    net->weights = net->W1 = block->data();
    net->W2 = net->W1 + 1824 * 640;
    net->W3 = net->W2 + 5 * 640;
    net->output_values = net->W3;
    net->params = net->output_values + 5;

    EvalParam** const tables[2][6] = {{PST_K, PST_P1, PST_N1, PST_B1, PST_R1, PST_Q1},
                                      {PST_K, PST_P2, PST_N2, PST_B2, PST_R2, PST_Q2}};
    EvalParam* const material[6] = {nullptr, mtl_pawn, mtl_knight, mtl_bishop, mtl_rook, mtl_queen};
    for (int bucket = 0; bucket < 2; bucket++)
        for (int opponent = 0; opponent < 2; opponent++)
            for (int plane = 0; plane < 6; plane++)
                for (int sq = 0; sq < 64; sq++) {
                    // The opponent's men are seen from the mover's side: its own
                    // table square is one with the ranks turned.
                    const EvalParam* pst = tables[bucket][plane][opponent ? sq ^ 56 : sq];
                    double mg = pst->mg + (plane ? material[plane]->mg : 0.0f);
                    double eg = pst->eg + (plane ? material[plane]->eg : 0.0f);
                    double sign = opponent ? -1.0 : 1.0;
                    long umg, ueg;
                    if (!interim_units(sign * mg * INTERIM_UNITS_PER_CP, &umg)
                        || !interim_units(sign * eg * INTERIM_UNITS_PER_CP, &ueg)) {
                        std::fprintf(stderr, "value of plane %d square %d out of range\n", plane, sq);
                        return false;
                    }
                    float* row = net->W1 + (bucket * 896 + opponent * 448 + plane * 64 + sq) * 640;
                    row[0] = float(umg * NN_WEIGHT_UNIT);
                    row[1] = float(-umg * NN_WEIGHT_UNIT);
                    row[2] = float(ueg * NN_WEIGHT_UNIT);
                    row[3] = float(-ueg * NN_WEIGHT_UNIT);
                }
    long head;
    interim_units(1.0 / (INTERIM_CP_PER_OUTPUT * 1.0625 * INTERIM_UNITS_PER_CP * NN_WEIGHT_UNIT) / NN_WEIGHT_UNIT,
                  &head);
    float h = float(head * NN_WEIGHT_UNIT);
    // Head 0 reads the middle-game pair, heads 1 and 2 the end-game pair.
    const int first_unit[3] = {0, 2, 2};
    for (int k = 0; k < 3; k++) {
        net->W2[k * 640 + first_unit[k]] = h;
        net->W2[k * 640 + first_unit[k] + 1] = -h;
    }
    return true;
}
