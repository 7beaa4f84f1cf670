/*
 * Builds the evaluation parameter table and points the named slots into it. eval_params_set runs
 * the steps in a fixed order: register zeroed records, fill in the tuned values, apply
 * "params.txt", scale by the settings, set the exchange values, and empty the caches that hold old
 * scores. Values are assigned by position through the shared fset_index, with names serving only
 * as a check, so registration order, the tuned array and the file's lines must agree.
 */
#include "eval/eval_params.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "eval/eval_cache.h"
#include "eval/see_values.h"
#include "frontend/settings.h"

// Records never move, so the slot pointers into this array stay valid across rebuilds.
EvalParam eval_params[EVAL_PARAM_CAPACITY];
int32_t eval_param_count;
int32_t fset_index;

// The slots below are null until eval_params_set has run once.
EvalParam *mtl_pawn, *mtl_knight, *mtl_bishop, *mtl_rook, *mtl_queen, *bishop_pair, *pawn_isolated,
    *pawn_weak, *pawn_blocked, *pawn_doubled;
EvalParam *ppawn_base[6], *ppawn_mobile[6], *ppawn_free[6], *ppawn_fkdist[8], *ppawn_ekdist[8],
    *ppawn_connected[6], *candidate_passer[6];
EvalParam *knight_mobility, *knight_trapped, *knight_outpost, *knight_outpost_atk, *bishop_mobility,
    *bishop_mob2, *bishop_trapped, *bishop_outpost, *bishop_outpost_atk, *rook_mobility, *rook_mob2,
    *rook_trapped, *rook_openfile, *rook_7th, *queen_mobility, *queen_trapped, *pawn_shield,
    *enemy_checks, *king_danger1, *king_danger2, *king_trapped, *king_pawn_dist, *hung_pawn,
    *attacked_pawn, *hung_minor, *attacked_minor, *hung_major, *ppush_threat, *pinned_piece,
    *bishop_rampawns, *stm_bonus;
EvalParam* ttune[32];
EvalParam *PST_P1[64], *PST_CP[64], *PST_DP[64], *PST_N1[64], *PST_B1[64], *PST_R1[64], *PST_Q1[64],
    *PST_K[64], *PST_P2[64], *PST_N2[64], *PST_B2[64], *PST_R2[64], *PST_Q2[64];

// The scalars and arrays in table order: every element of an array bears the array's name.
struct ParamGroup {
    EvalParam** slots;
    const char* name;
    int count;
};
// A scalar is handled as an array of one slot, and the name is taken from the variable itself, so
// the two cannot drift apart.
#define SCALAR(p) {&p, #p, 1}
#define ARRAY(p) {p, #p, int(std::size(p))}
// This order fixes the record numbers: moving an entry would pair it with another parameter's
// tuned values. mtl_pawn has to stay first, because fset returns to record 0 on that name. The
// groups here fill 119 records.
static const ParamGroup param_groups[] = {
    SCALAR(mtl_pawn), SCALAR(mtl_knight), SCALAR(mtl_bishop), SCALAR(mtl_rook), SCALAR(mtl_queen),
    SCALAR(bishop_pair), SCALAR(pawn_isolated), SCALAR(pawn_weak), SCALAR(pawn_blocked),
    SCALAR(pawn_doubled),
    ARRAY(ppawn_base), ARRAY(ppawn_mobile), ARRAY(ppawn_free), ARRAY(ppawn_fkdist),
    ARRAY(ppawn_ekdist), ARRAY(ppawn_connected), ARRAY(candidate_passer),
    SCALAR(knight_mobility), SCALAR(knight_trapped), SCALAR(knight_outpost),
    SCALAR(knight_outpost_atk), SCALAR(bishop_mobility), SCALAR(bishop_mob2), SCALAR(bishop_trapped),
    SCALAR(bishop_outpost), SCALAR(bishop_outpost_atk), SCALAR(rook_mobility), SCALAR(rook_mob2),
    SCALAR(rook_trapped), SCALAR(rook_openfile), SCALAR(rook_7th), SCALAR(queen_mobility),
    SCALAR(queen_trapped), SCALAR(pawn_shield), SCALAR(enemy_checks), SCALAR(king_danger1),
    SCALAR(king_danger2), SCALAR(king_trapped), SCALAR(king_pawn_dist), SCALAR(hung_pawn),
    SCALAR(attacked_pawn), SCALAR(hung_minor), SCALAR(attacked_minor), SCALAR(hung_major),
    SCALAR(ppush_threat), SCALAR(pinned_piece), SCALAR(bishop_rampawns), SCALAR(stm_bonus),
    ARRAY(ttune),
};
#undef SCALAR
#undef ARRAY

// Which scale pair of the settings applies to the records whose names contain the text.
struct ScaleGroup {
    // Index into settings.eval_scale, whose pairs hold a middlegame and an endgame percentage.
    int pair;
    const char* text;
};
static const ScaleGroup scale_groups[] = {
    {0, "mtl_pawn"}, {1, "mtl_knight"}, {2, "mtl_bishop"}, {3, "mtl_rook"}, {4, "mtl_queen"},
    {5, "knight_mobility"}, {5, "knight_outpost"}, {5, "knight_outpost_atk"},
    {6, "bishop_mobility"}, {6, "bishop_mob2"}, {6, "bishop_outpost"}, {6, "bishop_outpost_atk"},
    {7, "rook_mobility"}, {7, "rook_mob2"},
    {8, "queen_mobility"},
    {5, "PST_N1"}, {5, "PST_N2"}, {6, "PST_B1"}, {6, "PST_B2"}, {7, "PST_R1"}, {7, "PST_R2"},
    {8, "PST_Q1"}, {8, "PST_Q2"},
    {9, "PST_P1"}, {9, "PST_P2"}, {9, "PST_CP"}, {9, "PST_DP"},
    {10, "ppawn_base"}, {10, "ppawn_mobile"}, {10, "ppawn_free"}, {10, "candidate_passer"},
    {11, "king_danger"}, {11, "enemy_checks"},
    {12, "hung_pawn"}, {12, "attacked_pawn"}, {12, "hung_minor"}, {12, "attacked_minor"},
    {12, "hung_major"}, {12, "pinned_piece"},
};

// Appends a (0, 0) record; its value comes from fset.
static void eval_param_add(EvalParam** slot, const char* name)
{
    EvalParam& p = eval_params[eval_param_count++];
    p = EvalParam{};
    set_text_field(p.name, name);
    *slot = &p;
}

static void eval_pst_add(EvalParam** slots, const char* name)
{
    for (int sq = 0; sq < 64; sq++)
        eval_param_add(&slots[sq], name);
}

static void eval_pst_register()
{
    // The call order continues the record order: PST_P1 starts at record 119, PST_CP at 183, and
    // the thirteen tables end the table at 119 + 13 * 64 = 951 records.
    eval_pst_add(PST_P1, "PST_P1");
    eval_pst_add(PST_CP, "PST_CP");
    eval_pst_add(PST_DP, "PST_DP");
    eval_pst_add(PST_N1, "PST_N1");
    eval_pst_add(PST_B1, "PST_B1");
    eval_pst_add(PST_R1, "PST_R1");
    eval_pst_add(PST_Q1, "PST_Q1");
    eval_pst_add(PST_K, "PST_K");
    eval_pst_add(PST_P2, "PST_P2");
    eval_pst_add(PST_N2, "PST_N2");
    eval_pst_add(PST_B2, "PST_B2");
    eval_pst_add(PST_R2, "PST_R2");
    eval_pst_add(PST_Q2, "PST_Q2");
}

static void eval_params_register()
{
    // Starting again at zero overwrites the old records in place, which also discards earlier
    // scaling, so repeated rebuilds do not compound it.
    eval_param_count = 0;
    for (const ParamGroup& g : param_groups)
        for (int i = 0; i < g.count; i++)
            eval_param_add(&g.slots[i], g.name);
    eval_pst_register();
}

void fset(const char* name, int mg, int eg)
{
    if (std::strcmp(name, "mtl_pawn") == 0)
        fset_index = 0;
    // Past the last record the call still reports the name and advances the index, but writes
    // nothing.
    bool inside = fset_index < eval_param_count;
    const char* expected = inside ? eval_params[fset_index].name : "";
    // Elements of an array share one name, so a missing line shows only where the name changes:
    // with one ppawn_base line left out, the first ppawn_mobile line lands on the last ppawn_base
    // record and is reported.
    if (std::strcmp(name, expected) != 0)
        std::printf("error %s  %s\n", name, expected);
    if (inside) {
        EvalParam& p = eval_params[fset_index];
        p.packed = pack_score(mg, eg);
        p.mg = float(mg);
        p.eg = float(eg);
    }
    fset_index++;
}

// Lines `fset("name", mg, eg);` or `name, mg, eg`; anything without a name and two numbers is skipped.
static void eval_params_load_file()
{
    FILE* file = std::fopen("params.txt", "r");
    if (!file)
        return;
    // Blanks are not separators, so a blank before the name stays part of it and fails the name
    // check, while atoi skips those before the numbers.
    static const char separators[] = "()\",\n";
    char line[254];  // longer lines are read on as lines of their own
    while (std::fgets(line, sizeof line, file)) {
        char* pieces[4];
        int n = 0;
        char* rest = nullptr;
        for (char* p = strtok_r(line, separators, &rest); p && n < 4; p = strtok_r(nullptr, separators, &rest))
            pieces[n++] = p;
        // The line fset("mtl_pawn", 80, 120); splits into fset, mtl_pawn, 80 and 120, so the name
        // is piece 1; in the bare form it is piece 0.
        int first = n > 0 && std::strstr(pieces[0], "fset") ? 1 : 0;
        if (n >= first + 3)
            fset(pieces[first], std::atoi(pieces[first + 1]), std::atoi(pieces[first + 2]));
    }
    std::fclose(file);
}

static void eval_param_scale(const char* text, const int16_t pair[2])
{
    for (int i = 0; i < eval_param_count; i++) {
        EvalParam& p = eval_params[i];
        // Matching is by substring, so "king_danger" reaches both king_danger1 and king_danger2.
        if (!std::strstr(p.name, text))
            continue;
        p.mg = float(pair[0] * 0.01 * p.mg);
        p.eg = float(pair[1] * 0.01 * p.eg);
        // Rounded from the scaled floats, which keep their fraction: 47 at 90% gives mg 42.3 and a
        // packed 42.
        p.packed = pack_score(int(std::lround(p.mg)), int(std::lround(p.eg)));
    }
}

// The exchange values follow neither the material parameters nor "params.txt".
static void set_see_values()
{
    static const int16_t values[8] = {0, 100, 350, 350, 550, 1075, 9000, 0};
    std::memcpy(see_value, values, sizeof values);
}

void eval_params_set()
{
    eval_params_register();
    // The built-in values go in by position, like the lines of "params.txt".
    for (int i = 0; i < eval_param_count; i++)
        fset(eval_params[i].name, eval_param_tuned[i][0], eval_param_tuned[i][1]);
    // fset_index now stands past the last record, so lines in the file take effect only from a
    // mtl_pawn line onward. Scaling follows because fset would overwrite scaled values.
    eval_params_load_file();
    for (const ScaleGroup& g : scale_groups)
        eval_param_scale(g.text, settings.eval_scale[g.pair]);
    set_see_values();
    // Scores cached under the old values would outlive them.
    eval_cache_clear_all();
    // Pawn hashes keep scores of their own, so emptying the evaluation caches alone would not be
    // enough.
    pawn_hash_clear_all();
}
