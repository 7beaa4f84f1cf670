/*
 * Turns training records into a linear model of the evaluation's score and evaluates that model
 * for trial changes of table entries. pst_model_build splits the records among threads running
 * measure, which sets up each position, lists its entries through pst_uses and stores the
 * evaluated score with two weights. The parts are joined in record order. A change made with
 * pst_set reaches the stored positions only when the model is built again.
 */
#include "pst_model.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "eval/hce.h"
#include "eval/hce_stages.h"
#include "search/thread_data.h"

// The order here, in pst_table_names and in the enum must agree, since an entry number carries
// only the table's index.
EvalParam** const pst_tables[PST_TABLES] = {PST_P1, PST_CP, PST_DP, PST_N1, PST_B1, PST_R1, PST_Q1,
                                            PST_K,  PST_P2, PST_N2, PST_B2, PST_R2, PST_Q2};
const char* const pst_table_names[PST_TABLES] = {"PST_P1", "PST_CP", "PST_DP", "PST_N1", "PST_B1",
                                                 "PST_R1", "PST_Q1", "PST_K",  "PST_P2", "PST_N2",
                                                 "PST_B2", "PST_R2", "PST_Q2"};
enum { T_P1, T_CP, T_DP, T_N1, T_B1, T_R1, T_Q1, T_K, T_P2, T_N2, T_B2, T_R2, T_Q2 };

// The square is the turned one: rank 0 is the side's own back rank, and a king stands on files 4
// to 7, so the other half of its table is not looked up.
bool pst_entry_is_open(int table, int square)
{
    const int rank = square_rank(square), file = square_file(square);
    switch (table) {
    case T_P1:
        return rank != 0 && rank != 7 && rank != 6 && rank != 1;
    case T_P2:
    case T_CP:
        return rank != 0 && rank != 7;
    case T_DP:
        return rank > 1 && rank != 7;
    case T_N1:
        return rank != 7 && rank != 3;
    case T_K:
        return file >= 4 && rank != 0 && rank != 4;
    case T_R2:
        return rank != 0;
    default:
        return true;
    }
}

static void add_use(std::vector<PstUse>* out, int table, int square, int colour)
{
    if (pst_entry_is_open(table, square))
        out->push_back({uint16_t(table * 64 + square), int8_t(colour == WHITE ? 1 : -1)});
}

// The look-ups the evaluation makes: each side's board turned so that it
// moves up with its king on files e-h; pawn and piece tables by the kings'
// wings; the pawn extras for pawns that an own pawn defends or whose stop
// square an own pawn attacks.
bool pst_uses(const Position* pos, std::vector<PstUse>* out)
{
    if (pos->king_square[WHITE] == NO_SQUARE || pos->king_square[BLACK] == NO_SQUARE)
        return false;
    int special;
    if (hce_special_endgame(pos, WHITE, &special))
        return false;
    const bool queen_wing[2] = {square_file(pos->king_square[WHITE]) < 4, square_file(pos->king_square[BLACK]) < 4};
    // XOR with 7 flips the file, with 56 the rank and with 63 both: a black king on g8 (62) goes
    // to g1 (6), one on c8 (58) to f1 (5).
    const int mirror[2] = {queen_wing[WHITE] ? 7 : 0, queen_wing[BLACK] ? 63 : 56};
    const bool same = queen_wing[WHITE] == queen_wing[BLACK];
    const int tables[7] = {0,
                           same ? T_P1 : T_P2,
                           same ? T_N1 : T_N2,
                           same ? T_B1 : T_B2,
                           same ? T_R1 : T_R2,
                           same ? T_Q1 : T_Q2,
                           T_K};
    const uint64_t wp = pos->pieces[W_PAWN], bp = pos->pieces[B_PAWN];
    // The masks drop attacks that wrap round the board edge: a white pawn on h2 (15) shifted by 9
    // would land on a4 (24).
    const uint64_t control[2] = {((wp << 9) & ~FILE_A) | ((wp << 7) & ~FILE_H),
                                 ((bp >> 7) & ~FILE_A) | ((bp >> 9) & ~FILE_H)};
    for (int sq = 0; sq < 64; sq++) {
        const int code = pos->board[sq];
        if (!code)
            continue;
        const int c = piece_colour(code), type = piece_type(code), m = sq ^ mirror[c];
        add_use(out, tables[type], m, c);
        if (type != PAWN)
            continue;
        if (control[c] & square_bit(sq))
            add_use(out, T_DP, m, c);
        // Independent of the test above, so one pawn can add three uses. White pawns on d4 and e4
        // attack each other's stop squares, so both count here.
        if (control[c] & square_bit(c == WHITE ? sq + 8 : sq - 8))
            add_use(out, T_CP, m, c);
    }
    return true;
}

static void measure(PstModel* part, const std::vector<TrainRecord>& records, size_t first, size_t last)
{
    ThreadData* td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
    td->pos.owner = td;
    init_move_lists(td);
    std::vector<PstUse> uses;
    for (size_t i = first; i < last; i++) {
        const TrainRecord& r = records[i];
        train_record_to_position(&r, &td->pos);
        uses.clear();
        if (!pst_uses(&td->pos, &uses))
            continue;
        td->ply = 1;  // computed afresh, never from the caches
        PstPosition p;
        // Scored for White whoever is to move. This call must come before the reads of eval_work
        // below, which take the values it leaves there.
        p.base = float(evaluate_hce(td, WHITE, 1, 0));
        const EvalWork* ew = &td->eval_work;
        const float w = ew->endgame_weight;
        const float sf = hce_scale_factor(&td->pos, blend_score(ew->score[WHITE] - ew->score[BLACK], w));
        // With w = 0.25 and a scale of 1, ten more middle-game points add 7.5 to the score and ten
        // more end-game points 2.5. The scale is treated as constant although it is computed from
        // the score.
        p.mg_weight = float((1.0 - double(w)) * sf);
        p.eg_weight = w * sf;
        float result = train_result_value(&r);
        p.result = r.flags & TRAIN_BLACK_TO_MOVE ? 1 - result : result;
        // An index into this part's own list, taken before the insert; pst_model_build adds the
        // length of the earlier parts.
        p.first = uint32_t(part->uses.size());
        p.count = uint16_t(uses.size());
        part->uses.insert(part->uses.end(), uses.begin(), uses.end());
        part->positions.push_back(p);
    }
    std::free(td);
}

void pst_model_build(PstModel* model, const std::vector<TrainRecord>& records, int threads)
{
    std::vector<PstModel> parts(size_t(std::max(threads, 1)));
    std::vector<std::thread> pool;
    const size_t n = records.size(), t_count = parts.size();
    // Slices are contiguous: ten records on four threads give 0-2, 2-5, 5-7 and 7-10, ends
    // excluded. Each thread writes only to its own part, so no lock is needed.
    for (size_t t = 0; t < t_count; t++)
        pool.emplace_back(measure, &parts[t], std::cref(records), n * t / t_count, n * (t + 1) / t_count);
    for (std::thread& th : pool)
        th.join();
    model->positions.clear();
    model->uses.clear();
    for (PstModel& part : parts) {
        const uint32_t offset = uint32_t(model->uses.size());
        for (PstPosition p : part.positions) {
            p.first += offset;
            model->positions.push_back(p);
        }
        model->uses.insert(model->uses.end(), part.uses.begin(), part.uses.end());
    }
}

float pst_model_score(const PstModel& model, const PstPosition& p, const float* delta)
{
    float mg = 0, eg = 0;
    for (uint32_t i = p.first; i < p.first + p.count; i++) {
        const PstUse& u = model.uses[i];
        mg += u.sign * delta[2 * u.entry];
        eg += u.sign * delta[2 * u.entry + 1];
    }
    return p.base + mg * p.mg_weight + eg * p.eg_weight;
}

void pst_set(int entry, int mg, int eg)
{
    // Entry 130 is square 2 of table 2. The floats and the packed value must change together to
    // stay in step.
    EvalParam* p = pst_tables[entry / 64][entry % 64];
    p->mg = float(mg);
    p->eg = float(eg);
    p->packed = pack_score(mg, eg);
}
