/*
 * Produces the search's static score by choosing between two evaluators and then adjusting the
 * result. The network is tried first when the position suits it, and NN_NO_SCORE hands over to the
 * hand-crafted evaluation. Contempt is added before the fifty-move damping, so it fades with the
 * rest.
 */
#include "eval/evaluate.h"

#include <algorithm>

#include "eval/hce.h"
#include "eval/nn_eval.h"
#include "frontend/settings.h"
#include "search/search_control.h"
#include "search/thread_data.h"

int eval_uses_network(const Position* pos)
{
    const int pw = pos->piece_counts[WHITE] & 15, pb = pos->piece_counts[BLACK] & 15;
    const int nw = pos->non_pawn_material[WHITE], nb = pos->non_pawn_material[BLACK];
    if (!engine_state.Use_NN_eval)
        return 0;
    // Pawns of the weaker side count double: 9 units and 3 pawns against 3 and 1 give 12 >= 3 + 2
    // + 4, so the network is skipped.
    if (nw + pw >= nb + 2 * pb + 4 && nb <= 10)
        return 0;
    if (nb + pb >= nw + 2 * pw + 4 && nw <= 10)
        return 0;
    if (pw + pb == 0 && nw + nb <= 6)
        return 0;
    if (pw + pb == 1 && nw + nb == 0)
        return 0;
    return 1;
}

// Contempt rises with the material left: negative near bare kings, positive
// with most men on the board.
static int contempt(const Position* pos)
{
    const int pawns = (pos->piece_counts[WHITE] & 15) + (pos->piece_counts[BLACK] & 15);
    const int m = std::max(pos->non_pawn_material[WHITE] + pos->non_pawn_material[BLACK], 6)
        + 2 * std::min(pawns, 12) - 6;
    return settings.contempt_material * (m - 41) / 41 + settings.Contempt * m / 82;
}

int evaluate(ThreadData* td, int side, int ply, int in_check)
{
    if (in_check)
        return -9999;
    const Position* pos = &td->pos;
    int v = eval_uses_network(pos) ? nn_evaluate(td) : NN_NO_SCORE;
    if (v == NN_NO_SCORE)  // also when the network's buffers could not be made
        v = evaluate_hce(td, side, ply, 0);
    if (search_control.target_time < 90000.0f)
        v += side == search_control.root_side ? contempt(pos) : -contempt(pos);
    // With v = 200 and rule50 = 50 the integer division takes off 39, leaving 161.
    return v - pos->rule50 * v / 256;
}
