/*
 * Translates between the engine's positions and moves and those of the tablebase prober.
 * tb_probe_wdl_pos answers from the WDL tables alone. tb_probe_root_position probes the root's
 * distance, ranks the legal moves by probing their children, picks one that fits the root's
 * result, and packs it into a TbResult that tb_result_to_move turns into an engine move. Both
 * refuse castling rights and too many men before any conversion.
 */
#include "tablebase/tablebase.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "tablebase/tb_probe.h"

namespace {

TbPosition from_position(const Position* pos, int rule50)
{
    TbPosition tb;
    const uint64_t* p = pos->pieces;
    tb.white = p[0];
    tb.black = p[8];
    tb.kings = p[W_KING] | p[B_KING];
    tb.queens = p[W_QUEEN] | p[B_QUEEN];
    tb.rooks = p[W_ROOK] | p[B_ROOK];
    tb.bishops = p[W_BISHOP] | p[B_BISHOP];
    tb.knights = p[W_KNIGHT] | p[B_KNIGHT];
    tb.pawns = p[W_PAWN] | p[B_PAWN];
    tb.rule50 = uint8_t(rule50);
    // Zero can stand for no en-passant square because a1 is never one.
    tb.ep = pos->ep_square == NO_SQUARE ? 0 : pos->ep_square;
    tb.turn = pos->side_to_move == WHITE;
    return tb;
}

// Two kings of different colours, colours and kinds disjoint, no pawn on the edge ranks.
bool well_formed(const TbPosition* tb)
{
    if (popcount64(tb->kings & tb->white) != 1 || popcount64(tb->kings & tb->black) != 1 || (tb->white & tb->black))
        return false;
    const uint64_t kinds[6] = {tb->kings, tb->queens, tb->rooks, tb->bishops, tb->knights, tb->pawns};
    // Collects the kinds seen so far: an overlap means two kinds on one square, and a final
    // mismatch with the colours means a man without a kind or without a colour.
    uint64_t all = 0;
    for (uint64_t kind : kinds) {
        if (all & kind)
            return false;
        all |= kind;
    }
    return !(tb->pawns & (RANK_1 | RANK_8)) && all == (tb->white | tb->black);
}

// Root ranking value of a legal move: positive wins (smaller is faster), negative loses.
bool rank_move(const TbPosition* child, int root_dtz, int* value)
{
    int success;
    // A mated child probes as -1, which the formula below would turn into 2 and so rank behind a
    // zeroing win worth 1.
    if (root_dtz > 0 && tb_is_mate(child)) {
        *value = 1;
        return true;
    }
    // A quiet move needs the child's distance: -14 there is a win in 15 here, and 9 there a loss
    // in 10. After a zeroing move the count restarts, so the WDL value is enough.
    if (child->rule50 != 0) {
        int e = tb_probe_dtz_ep(child, &success);
        *value = e < 0 ? 1 - e : e == 0 ? 0 : -e - 1;
    } else {
        static const int by_child_wdl[5] = {1, 101, 0, -101, -1};
        int x = tb_probe_wdl_ep(child, &success);
        *value = by_child_wdl[x + 2];
    }
    return success != 0;
}

TbResult make_result(const TbPosition* root, TbMove move, int wdl, int dtz)
{
    int from = tb_move_from(move), to = tb_move_to(move);
    bool ep = root->ep && to == root->ep && (root->pawns & (1ULL << from));
    uint32_t size = uint32_t(dtz < 0 ? -dtz : dtz);
    return TbResult(wdl) | (to << 4) | (from << 10) | (tb_move_promotion(move) << 16) | (uint32_t(ep) << 19) |
           ((size < 4095 ? size : 4095) << 20);
}

}  // namespace

int tb_probe_wdl_pos(const Position* pos)
{
    if (pos->castling_rights || uint32_t(popcount64(occupancy(pos))) > tb_max_pieces)
        return -1;
    TbPosition tb = from_position(pos, 0);
    int success;
    int v = tb_probe_wdl_ep(&tb, &success);
    return success ? v + 2 : -1;
}

int tb_probe_root_position(const Position* pos, int* wdl, int* dtz, uint16_t* move)
{
    if (pos->castling_rights || uint32_t(popcount64(occupancy(pos))) > tb_max_pieces)
        return -1;
    TbPosition root = from_position(pos, pos->rule50);
    if (!well_formed(&root) || !tb_is_legal(&root))
        return -1;
    int success;
    int d = tb_probe_dtz_ep(&root, &success);
    if (!success)
        return -1;
    TbMove moves[TB_MAX_MOVES];
    int values[TB_MAX_MOVES];
    TbMove* end = tb_gen_moves(&root, moves);
    int legal = 0, drawing = 0;
    for (TbMove* m = moves; m < end; m++) {
        TbPosition child;
        if (!tb_make_move(&child, &root, *m))
            continue;
        if (!rank_move(&child, d, &values[legal]))
            return -1;
        drawing += values[legal] == 0;
        // Legal moves are packed to the front of the same array; legal never passes m, so no
        // unread move is overwritten.
        moves[legal++] = *m;
    }
    int pick = -1;
    if (d == 0) {
        if (!drawing)
            return -1;
        // The material key chooses among the drawing moves, so the same material and number of
        // draws give the same choice: a remainder of 1 takes the second drawing move.
        uint64_t k = tb_material_key(&root, !root.turn) % uint64_t(drawing);
        for (int i = 0; i < legal && pick < 0; i++)
            if (values[i] == 0 && k-- == 0)
                pick = i;
    } else
        for (int i = 0; i < legal; i++) {
            bool fits = d > 0 ? values[i] > 0 : values[i] < 0;
            // The smallest value serves both sides: of wins 5, 3 and 101 it takes the fastest, 3;
            // of losses -4 and -20 the slowest, -20.
            if (fits && (pick < 0 || values[i] < values[pick]))
                pick = i;
        }
    if (pick < 0)
        return -1;
    int r = root.rule50;
    // The plies already on the counter decide whether the result beats the fifty-move rule: at 40,
    // a win in 60 is a full win, 40 + 60 = 100, but one in 61 is cursed.
    int code = d > 0 ? (r + d <= 100 ? 4 : 3) : d < 0 ? (r - d <= 100 ? 0 : 1) : 2;
    TbResult result = make_result(&root, moves[pick], code, d);
    *wdl = code;
    *dtz = d < 0 ? -d : d;
    *move = tb_result_to_move(result);
    return code;
}

uint16_t tb_result_to_move(TbResult result)
{
    static const uint16_t flags[5] = {0, FLAG_Q_OR_KINGSIDE, FLAG_R, FLAG_B, FLAG_N_OR_QUEENSIDE};
    int to = (result >> 4) & 63, from = (result >> 10) & 63, promotion = (result >> 16) & 7;
    return uint16_t(from * 256 + to) | (promotion <= 4 ? flags[promotion] : 0);
}
