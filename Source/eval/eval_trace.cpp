// Developer printout of the hand-crafted evaluation: the stage contributions
// per colour, hanging pieces and free passers, the summary line, and on
// request every parameter and piece-square table. Written straight to
// standard output, not through the line printer.
#include <cstdio>
#include <cstring>

#include "eval/hce.h"
#include "eval/hce_stages.h"

// An empty set prints nothing, not even its label. The set arrives by value, so pop_lsb empties
// the local copy and the caller's record stays whole.
static void print_squares(const char* label, uint64_t squares)
{
    if (!squares)
        return;
    std::fputs(label, stdout);
    while (squares) {
        int sq = pop_lsb(&squares);
        std::printf(" %c%c", 'a' + square_file(sq), '1' + square_rank(sq));
    }
    std::fputs("\n", stdout);
}

// The 64 entries must lie one after another from a1, because a row is found by offset alone: rank
// 8 starts at first + 56, rank 1 at first itself.
void print_pst_table(const char* title, const EvalParam* first)
{
    std::printf("%s\n", title);
    for (int rank = 7; rank >= 0; rank--) {
        const EvalParam* row = first + 8 * rank;
        for (int file = 0; file < 8; file++)
            std::printf(" %3d", score_mg(row[file].packed));
        std::fputs("     ", stdout);
        for (int file = 0; file < 8; file++)
            std::printf(" %3d", score_eg(row[file].packed));
        std::fputs("\n", stdout);
    }
    std::fputs("\n", stdout);
}

// Parameters with PST_ in their name are kept out of the list; the piece-square values follow as
// boards instead.
static void print_parameters()
{
    for (int i = 0; i < eval_param_count; i++) {
        const EvalParam* p = &eval_params[i];
        if (!std::strstr(p->name, "PST_"))
            std::printf("%-22s  %4d , %4d\n", p->name, score_mg(p->packed), score_eg(p->packed));
    }
    struct Table {
        const char* title;
        EvalParam* const* squares;
    };
    static const Table tables[] = {
        {"Pawn1", PST_P1},   {"Pawn2", PST_P2},     {"Connected Pawn", PST_CP}, {"Defended Pawn", PST_DP},
        {"Knight1", PST_N1}, {"Knight2", PST_N2},   {"Bishop1", PST_B1},        {"Bishop2", PST_B2},
        {"Rook1", PST_R1},   {"Rook2", PST_R2},     {"Queen1", PST_Q1},         {"Queen2", PST_Q2},
        {"King", PST_K},
    };
    // Only the first pointer of a table is used; the other squares are reached by stepping on from
    // it.
    for (const Table& t : tables)
        print_pst_table(t.title, t.squares[0]);
}

// Reads the rows and scores the stages left in the record, so it must run before another
// evaluation on the same thread overwrites them.
void print_eval_breakdown(const EvalWork* ew, float sf)
{
    const Position* pos = ew->pos;
    float w = ew->endgame_weight;
    int stm = pos->side_to_move;
    // Same steps in the same order as evaluate_hce, truncation included, so the figure equals the
    // returned score when that call's side was the side to move.
    int hce = int(float(blend_score(packed_difference(ew->score[WHITE], ew->score[BLACK]), w)) * sf);
    if (stm == BLACK)
        hce = -hce;

    // Material per colour and kind, taken out of the piece rows.
    const EvalParam* material[5] = {mtl_pawn, mtl_knight, mtl_bishop, mtl_rook, mtl_queen};
    int m[2][5], mtl[2] = {0, 0};
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < 5; k++) {
            // One unsigned multiplication scales both packed halves at once, and unsigned
            // arithmetic may wrap where signed arithmetic may not.
            m[c][k] = blend_score(PackedScore(uint32_t(men_count(pos, c, PAWN + k)) * uint32_t(material[k]->packed)), w);
            mtl[c] += m[c][k];
        }

    std::fputs("           white  black\n", stdout);
    static const char* const labels[9] = {"pawns:", "ppawns:", "knights:", "bishops:", "rooks:",
                                          "queens:", "king:",  "threats:", "special:"};
    static const int print_order[9] = {ROW_PAWNS, ROW_KNIGHTS, ROW_BISHOPS, ROW_ROOKS, ROW_QUEENS,
                                        ROW_KING,  ROW_PASSED,  ROW_THREATS, ROW_STM};
    // Indexed by row number like labels, not by print position; -1 marks a row without material.
    // Row 2 gives kind 1, so the knights' material comes off the knight row.
    static const int material_of_row[9] = {0, -1, 1, 2, 3, 4, -1, -1, -1};
    for (int row : print_order) {
        int v[2];
        for (int c = 0; c < 2; c++) {
            v[c] = blend_score(ew->trace_rows[row][c], w);
            if (material_of_row[row] >= 0)
                v[c] -= m[c][material_of_row[row]];
        }
        std::printf("%-10s  %4d   %4d\n", labels[row], v[WHITE], v[BLACK]);
    }
    print_squares("hung pieces on: ", ew->hung);
    print_squares("free pawns on: ", ew->free_passers);
    std::printf("nne= %d, hce= %d, mtl= %d, phase= %0.2f, sf= %0.2f, rule50= %d\n\n", ew->net.nn_result, hce,
                mtl[stm] - mtl[stm ^ 1], double(w), double(sf), pos->rule50);
    if (ew->trace_level >= 2)
        print_parameters();
    // Standard output may be buffered; flushing makes the printout appear now.
    std::fflush(stdout);
}
