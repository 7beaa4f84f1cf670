/*
 * Checks packed mg/eg scores and the global table of evaluation parameters made from them. A
 * rebuild starts from the built-in values, lays "params.txt" from the working directory over them
 * and then applies the scale pairs from the settings. The table tests change one or more of these
 * inputs, rebuild and compare the records. Table, settings and working directory are shared by the
 * whole process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "eval/eval_params.h"
#include "eval/see_values.h"
#include "frontend/settings.h"
#include "temp_dir.h"

namespace {

// ---- packed scores ----

TEST(PackedScore, KnownPackedForms)
{
    // The packed number is eg * 65536 + mg: -11 * 65536 - 8 = -720904. A negative mg therefore
    // lowers the upper half by one.
    struct Case {
        int mg, eg;
        PackedScore packed;
    } cases[] = {
        {100, 100, 6553700},  // 0x00640064
        {-8, -11, -720904},   // 0xFFF4FFF8: mg borrows one from the upper half
        {-1, 0, -1},
        {0, -1, -65536},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack_score(c.mg, c.eg), c.packed) << c.mg << "," << c.eg;
        EXPECT_EQ(score_mg(c.packed), c.mg) << c.packed;
        // For (-1, 0) the packed word is 0xFFFFFFFF and its upper half alone reads -1. The eg
        // value comes out as 0 only if the borrow is given back.
        EXPECT_EQ(score_eg(c.packed), c.eg) << c.packed;
    }
}

TEST(PackedScore, RoundTripAndSumsOverEdgeValues)
{
    // Twelve values make 144 pairs, with both ends of the 16-bit range among them.
    const int values[] = {0, 1, -1, 7, -8, 100, -217, 1209, 16384, -16384, 32767, -32767};
    std::vector<std::pair<int, int>> pairs;
    for (int mg : values)
        for (int eg : values)
            pairs.push_back({mg, eg});
    for (auto [mg, eg] : pairs) {
        PackedScore s = pack_score(mg, eg);
        ASSERT_EQ(score_mg(s), mg) << mg << "," << eg;
        ASSERT_EQ(score_eg(s), eg) << mg << "," << eg;
    }
    // Sums and differences of packed scores are packed sums while each half stays in range.
    for (auto [mg1, eg1] : pairs)
        for (auto [mg2, eg2] : pairs) {
            int mg = mg1 + mg2, eg = eg1 + eg2;
            // A half that leaves the 16-bit range spills into its neighbour, so such sums have no
            // defined halves to compare.
            if (mg < -32768 || mg > 32767 || eg < -32768 || eg > 32767)
                continue;
            // Added as unsigned, because the signed sum can overflow even with both halves in
            // range: eg -16384 twice and an mg sum of -1 give one less than the smallest 32-bit
            // integer.
            PackedScore sum = PackedScore(uint32_t(pack_score(mg1, eg1)) + uint32_t(pack_score(mg2, eg2)));
            ASSERT_EQ(score_mg(sum), mg);
            ASSERT_EQ(score_eg(sum), eg);
        }
    EXPECT_EQ(pack_score(-8, -11) + pack_score(100, 100), pack_score(92, 89));
    EXPECT_EQ(pack_score(-8, -11) - pack_score(100, 100), pack_score(-108, -111));
    // Multiplying by a whole number is repeated addition, so it works on both halves at once.
    EXPECT_EQ(3 * pack_score(-8, -11), pack_score(-24, -33));
}

// ---- the table ----

// Runs every test in an empty temporary working directory, where "params.txt" is looked for.
class EvalParams : public ::testing::Test {
protected:
    // Does not rebuild the table, so each test calls rebuild itself once its file and settings are
    // in place.
    void SetUp() override
    {
        old_dir = std::filesystem::current_path();
        dir = new_temp_dir("ormick_params_");
        std::filesystem::current_path(dir);
        settings_init_defaults();
    }
    void TearDown() override
    {
        // The order matters: the directory can be removed only when it is empty, and the process
        // should have left it by then.
        std::remove("params.txt");
        std::filesystem::current_path(old_dir);
        std::filesystem::remove(dir);
        settings_init_defaults();
        // Comes after the directory and the settings are restored, so the table keeps nothing of
        // this test's file or scales.
        eval_params_set();
    }
    // Replaces any earlier file. It stays in place for later rebuilds of the same test.
    static void write_params(const std::string& text)
    {
        FILE* f = std::fopen("params.txt", "w");
        ASSERT_TRUE(f);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // Rebuilds and returns what the rebuild printed.
    static std::string rebuild()
    {
        // Complaints about the parameter file go to standard output, so an empty result means that
        // none were made.
        testing::internal::CaptureStdout();
        eval_params_set();
        return testing::internal::GetCapturedStdout();
    }
    // Compares the packed form and the two floats. It suits whole-number values only; scaled
    // values with a fraction are checked separately, since packing rounds them.
    static void expect_pair(const EvalParam* p, int mg, int eg, const char* what)
    {
        EXPECT_EQ(score_mg(p->packed), mg) << what;
        EXPECT_EQ(score_eg(p->packed), eg) << what;
        EXPECT_EQ(p->mg, float(mg)) << what;
        EXPECT_EQ(p->eg, float(eg)) << what;
    }
    // The slots point into eval_params itself, so the pointer difference is the record number.
    static int index_of(const EvalParam* p) { return int(p - eval_params); }

    std::filesystem::path old_dir;
    std::string dir;
};

TEST_F(EvalParams, OrderNamesAndSlots)
{
    EXPECT_EQ(rebuild(), "");
    // 119 records come before the piece-square tables, then 13 tables of 64: 119 + 832 = 951.
    EXPECT_EQ(eval_param_count, 951);
    EXPECT_EQ(fset_index, 951);

    // Several names are listed with both their first and last record, which pins the length too:
    // ppawn_base from 10 to 15 is six records.
    struct Start {
        int index;
        const char* name;
    } starts[] = {
        {0, "mtl_pawn"}, {4, "mtl_queen"}, {9, "pawn_doubled"}, {10, "ppawn_base"}, {15, "ppawn_base"},
        {16, "ppawn_mobile"}, {22, "ppawn_free"}, {28, "ppawn_fkdist"}, {36, "ppawn_ekdist"},
        {44, "ppawn_connected"}, {50, "candidate_passer"}, {55, "candidate_passer"},
        {56, "knight_mobility"}, {75, "king_danger2"}, {86, "stm_bonus"}, {87, "ttune"}, {118, "ttune"},
        {119, "PST_P1"}, {182, "PST_P1"}, {183, "PST_CP"}, {247, "PST_DP"}, {311, "PST_N1"},
        {375, "PST_B1"}, {439, "PST_R1"}, {503, "PST_Q1"}, {567, "PST_K"}, {631, "PST_P2"},
        {695, "PST_N2"}, {759, "PST_B2"}, {823, "PST_R2"}, {887, "PST_Q2"}, {950, "PST_Q2"},
    };
    for (const Start& s : starts)
        EXPECT_STREQ(eval_params[s.index].name, s.name) << s.index;

    // Checks the named pointers, where the list above checks the names stored in the records.
    struct Slot {
        const EvalParam* p;
        int index;
    } slots[] = {
        {mtl_pawn, 0}, {pawn_doubled, 9}, {ppawn_base[0], 10}, {ppawn_fkdist[7], 35},
        {candidate_passer[5], 55}, {knight_mobility, 56}, {king_danger1, 74}, {stm_bonus, 86},
        {ttune[0], 87}, {ttune[31], 118}, {PST_P1[0], 119}, {PST_CP[0], 183}, {PST_K[4], 571},
        {PST_R2[0], 823}, {PST_Q2[63], 950},
    };
    for (const Slot& s : slots)
        EXPECT_EQ(index_of(s.p), s.index);
    // Record k of a table belongs to square k.
    for (int sq = 0; sq < 64; sq++) {
        // The first and the last piece-square table. Square 63 of PST_Q2 is 887 + 63 = 950, the
        // last record of all.
        ASSERT_EQ(index_of(PST_P1[sq]), 119 + sq);
        ASSERT_EQ(index_of(PST_Q2[sq]), 887 + sq);
    }
    for (int i = 0; i < eval_param_count; i++) {
        const EvalParam& p = eval_params[i];
        // At default scales the floats hold whole numbers, so converting them to int loses
        // nothing.
        ASSERT_EQ(p.packed, pack_score(int(p.mg), int(p.eg))) << i;
        // Later tests compare whole records with memcmp, which takes in the reserved fields as
        // well.
        ASSERT_EQ(p.reserved32, 0u);
        ASSERT_EQ(p.reserved64, 0u);
    }
}

TEST_F(EvalParams, TunedScalarsAndArrays)
{
    // The lists below copy the slot pointers when they are built, so the rebuild has to come
    // first.
    rebuild();
    struct Scalar {
        const EvalParam* p;
        int mg, eg;
        const char* name;
    } scalars[] = {
        {mtl_pawn, 100, 100, "mtl_pawn"}, {mtl_knight, 390, 387, "mtl_knight"},
        {mtl_bishop, 392, 400, "mtl_bishop"}, {mtl_rook, 556, 707, "mtl_rook"},
        {mtl_queen, 1209, 1277, "mtl_queen"}, {bishop_pair, 30, 62, "bishop_pair"},
        {pawn_isolated, -8, -11, "pawn_isolated"}, {pawn_weak, -6, 4, "pawn_weak"},
        {pawn_blocked, -7, -9, "pawn_blocked"}, {pawn_doubled, -7, -2, "pawn_doubled"},
        {knight_mobility, 62, 47, "knight_mobility"}, {knight_trapped, -5, -28, "knight_trapped"},
        {knight_outpost, 35, 10, "knight_outpost"}, {knight_outpost_atk, 9, 13, "knight_outpost_atk"},
        {bishop_mobility, 40, 79, "bishop_mobility"}, {bishop_mob2, 8, 3, "bishop_mob2"},
        {bishop_trapped, 6, -51, "bishop_trapped"}, {bishop_outpost, 45, 5, "bishop_outpost"},
        {bishop_outpost_atk, 3, 12, "bishop_outpost_atk"}, {rook_mobility, 37, 80, "rook_mobility"},
        {rook_mob2, 6, 6, "rook_mob2"}, {rook_trapped, 3, -32, "rook_trapped"},
        {rook_openfile, 19, -6, "rook_openfile"}, {rook_7th, 5, 25, "rook_7th"},
        {queen_mobility, 27, 116, "queen_mobility"}, {queen_trapped, -8, -20, "queen_trapped"},
        {pawn_shield, 35, -21, "pawn_shield"}, {enemy_checks, -16, -32, "enemy_checks"},
        {king_danger1, -217, 8, "king_danger1"}, {king_danger2, -86, -4, "king_danger2"},
        {king_trapped, 0, -45, "king_trapped"}, {king_pawn_dist, 12, -78, "king_pawn_dist"},
        {hung_pawn, -16, -51, "hung_pawn"}, {attacked_pawn, 0, -23, "attacked_pawn"},
        {hung_minor, -63, -55, "hung_minor"}, {attacked_minor, -7, -30, "attacked_minor"},
        {hung_major, -69, -32, "hung_major"}, {ppush_threat, -16, -23, "ppush_threat"},
        {pinned_piece, -48, -84, "pinned_piece"}, {bishop_rampawns, -9, -19, "bishop_rampawns"},
        {stm_bonus, 37, 19, "stm_bonus"},
    };
    for (const Scalar& s : scalars) {
        EXPECT_STREQ(s.p->name, s.name);
        expect_pair(s.p, s.mg, s.eg, s.name);
    }
    EXPECT_EQ(mtl_pawn->packed, 6553700);
    EXPECT_EQ(pawn_isolated->packed, -720904);

    // The length of a value list decides how many slots are compared; ttune has 32 pairs, all
    // zero.
    struct Array {
        EvalParam** slots;
        const char* name;
        std::vector<std::pair<int, int>> values;
    } arrays[] = {
        {ppawn_base, "ppawn_base", {{-18, 26}, {-21, 27}, {-21, 44}, {9, 58}, {60, 89}, {132, 163}}},
        {ppawn_mobile, "ppawn_mobile", {{12, 2}, {16, 0}, {22, 8}, {26, 29}, {52, 40}, {56, 99}}},
        {ppawn_free, "ppawn_free", {{-6, 4}, {-12, 2}, {-31, 17}, {-19, 35}, {20, 52}, {40, 106}}},
        {ppawn_fkdist, "ppawn_fkdist",
         {{4, 16}, {14, 47}, {26, 22}, {34, 9}, {3, -22}, {6, -49}, {10, -58}, {-32, -41}}},
        {ppawn_ekdist, "ppawn_ekdist",
         {{-73, -64}, {-15, -23}, {32, -24}, {4, 53}, {13, 96}, {27, 120}, {39, 130}, {38, 118}}},
        {ppawn_connected, "ppawn_connected", {{-3, -12}, {-7, -2}, {1, 11}, {6, 2}, {19, 52}, {5, 76}}},
        {candidate_passer, "candidate_passer", {{0, 0}, {0, 0}, {1, 57}, {7, 73}, {5, 64}, {0, 0}}},
        {ttune, "ttune", std::vector<std::pair<int, int>>(32, {0, 0})},
    };
    for (const Array& a : arrays)
        for (size_t i = 0; i < a.values.size(); i++) {
            std::string what = std::string(a.name) + "[" + std::to_string(i) + "]";
            EXPECT_STREQ(a.slots[i]->name, a.name) << what;
            expect_pair(a.slots[i], a.values[i].first, a.values[i].second, what.c_str());
        }
}

TEST_F(EvalParams, GivenPieceSquareRowsAndZeroAreas)
{
    rebuild();
    // Squares count from a1 = 0 by rank, so rank 7 starts at 48. The PST_K rows start at file e (4
    // and 36) and hold four values, because the files a to d are zero.
    struct Row {
        EvalParam** table;
        const char* what;
        int first_square;
        std::vector<std::pair<int, int>> values;  // from first_square on, file by file
    } rows[] = {
        {PST_P1, "PST_P1 rank 7", 48,
         {{32, 34}, {27, 32}, {28, 22}, {30, 8}, {25, 6}, {12, -1}, {-3, -3}, {-19, -10}}},
        {PST_P1, "PST_P1 rank 2", 8,
         {{-26, 5}, {-24, -2}, {-24, 0}, {-20, 1}, {-23, 26}, {4, 26}, {28, 7}, {-10, 0}}},
        {PST_N1, "PST_N1 rank 8", 56,
         {{-72, -60}, {-40, -35}, {-31, -24}, {-28, -22}, {-27, -23}, {-33, -31}, {-40, -40}, {-69, -66}}},
        {PST_N1, "PST_N1 rank 4", 24,
         {{-12, -14}, {-6, -4}, {11, 8}, {11, 18}, {23, 24}, {26, 13}, {24, 5}, {7, -3}}},
        {PST_K, "PST_K rank 1", 4, {{-12, -59}, {-26, -39}, {9, -59}, {5, -88}}},
        {PST_K, "PST_K rank 5", 36, {{-10, 35}, {0, 33}, {5, 20}, {-10, -3}}},
        {PST_R2, "PST_R2 rank 1", 0,
         {{-27, -10}, {0, -30}, {-5, -26}, {-4, -21}, {1, -16}, {-15, -7}, {-26, 0}, {-47, 5}}},
    };
    for (const Row& r : rows)
        for (size_t i = 0; i < r.values.size(); i++)
            expect_pair(r.table[r.first_square + i], r.values[i].first, r.values[i].second, r.what);

    // Looks at the floats as well, since a small fraction there would still round to a packed
    // zero.
    auto expect_zero = [](EvalParam** table, int sq, const char* name) {
        EXPECT_EQ(table[sq]->packed, 0) << name << " square " << sq;
        EXPECT_EQ(table[sq]->mg, 0.0f);
        EXPECT_EQ(table[sq]->eg, 0.0f);
    };
    for (int file = 0; file < 8; file++) {
        // Ranks count from 0, so these are the two on which no pawn can stand. PST_DP is zero on
        // the second rank as well.
        for (int rank : {0, 7}) {
            expect_zero(PST_P1, rank * 8 + file, "PST_P1");
            expect_zero(PST_P2, rank * 8 + file, "PST_P2");
            expect_zero(PST_CP, rank * 8 + file, "PST_CP");
        }
        for (int rank : {0, 1, 7})
            expect_zero(PST_DP, rank * 8 + file, "PST_DP");
    }
    // Only the files e to h of the king table carry values.
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 4; file++)
            expect_zero(PST_K, rank * 8 + file, "PST_K");

    // The open values stay within the range of the given rows.
    for (int i = 119; i < 951; i++) {
        EXPECT_LE(std::abs(score_mg(eval_params[i].packed)), 100) << i;
        EXPECT_LE(std::abs(score_eg(eval_params[i].packed)), 100) << i;
    }
}

// ---- "params.txt" ----

TEST_F(EvalParams, ParamsFileLines)
{
    rebuild();
    // A copy of the table without any file. Each case starts from it, because a rebuild keeps
    // nothing of the file before.
    std::vector<EvalParam> builtin(eval_params, eval_params + 951);
    struct Change {
        int index, mg, eg;
    };
    // Lines are matched by position, not by name. After mtl_pawn has set record 0, the next
    // accepted line sets record 1 even if it names another parameter: mtl_bishop in second place
    // is reported, yet its values 1 and 2 land in the record of mtl_knight.
    struct Case {
        const char* what;
        // In the long-line case 15 characters of text and 238 blanks make exactly 253, so the
        // second name opens the next piece.
        std::string file;
        // A message gives the name from the file, two blanks and the name that belongs at that
        // position. The second name is empty when no record is due, as before the first mtl_pawn.
        std::string printed;
        // A skipped line uses up no position: after "mtl_knight 1 2", which has no commas, the
        // next line still sets record 1. Another mtl_pawn goes back to record 0 and leaves record
        // 1 as it was.
        std::vector<Change> changes;
    } cases[] = {
        {"fset form", "fset(\"mtl_pawn\", 90, 110);\n", "", {{0, 90, 110}}},
        {"bare form", "mtl_pawn,90,110\nmtl_knight,-5,7\n", "", {{0, 90, 110}, {1, -5, 7}}},
        {"file not starting at mtl_pawn", "knight_mobility, 5, 6\n", "error knight_mobility  \n", {}},
        {"name off its position", "fset(\"mtl_pawn\",90,110);\nfset(\"mtl_bishop\", 1, 2);\n",
         "error mtl_bishop  mtl_knight\n", {{0, 90, 110}, {1, 1, 2}}},
        {"blank and blank-separated lines skipped", "mtl_pawn,90,110\n\nmtl_knight 1 2\nmtl_knight,3,4\n", "",
         {{0, 90, 110}, {1, 3, 4}}},
        {"name longer than a record name", "mtl_pawn,1,1\nmtl_knight_and_then_some_more,5,5\n",
         "error mtl_knight_and_then_some_more  mtl_knight\n", {{0, 1, 1}, {1, 5, 5}}},
        {"restart at mtl_pawn", "mtl_pawn,1,1\nmtl_knight,2,2\nmtl_pawn,3,3\n", "", {{0, 3, 3}, {1, 2, 2}}},
        {"no line end, CRLF", "mtl_pawn,90,110\r\nmtl_knight,-5,7", "", {{0, 90, 110}, {1, -5, 7}}},
        // Read in pieces of 253 characters: the tail of a long line is a line of its own.
        {"long line", "mtl_pawn,90,110" + std::string(253 - 15, ' ') + "mtl_knight,7,8\n", "",
         {{0, 90, 110}, {1, 7, 8}}},
    };
    for (const Case& c : cases) {
        write_params(c.file);
        EXPECT_EQ(rebuild(), c.printed) << c.what;
        std::vector<EvalParam> expected = builtin;
        for (const Change& ch : c.changes) {
            expected[ch.index].packed = pack_score(ch.mg, ch.eg);
            expected[ch.index].mg = float(ch.mg);
            expected[ch.index].eg = float(ch.eg);
        }
        // All records are compared, so a line that also changed a wrong one would fail here.
        for (int i = 0; i < 951; i++)
            ASSERT_EQ(std::memcmp(&eval_params[i], &expected[i], sizeof(EvalParam)), 0) << c.what << ": " << i;
    }
}

TEST_F(EvalParams, FsetPastTheLastRecordSetsNothing)
{
    rebuild();
    // Copies the full capacity and not just the 951 records in use, so a write just behind the
    // last one would be noticed.
    std::vector<EvalParam> before(eval_params, eval_params + EVAL_PARAM_CAPACITY);
    testing::internal::CaptureStdout();
    fset("PST_Q2", 1, 1);
    // No record is due at this position, so the second name is empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error PST_Q2  \n");
    // The position moves on even though nothing was stored.
    EXPECT_EQ(fset_index, 952);
    EXPECT_EQ(std::memcmp(eval_params, before.data(), sizeof eval_params), 0);
}

TEST_F(EvalParams, ExchangeValuesIgnoreTheFileAndTheScales)
{
    write_params("fset(\"mtl_pawn\", 90, 110);\nmtl_knight,500,500\n");
    // Scales are percentages, so pair 0 doubles the pawn's material value.
    settings.eval_scale[0][0] = settings.eval_scale[0][1] = 200;
    // Filled with a wrong value first, so the check below proves that the rebuild writes the
    // exchange values itself.
    for (int16_t& v : see_value)
        v = -1;
    EXPECT_EQ(rebuild(), "");
    const int16_t expected[8] = {0, 100, 350, 350, 550, 1075, 9000, 0};
    for (int t = 0; t < 8; t++)
        EXPECT_EQ(see_value[t], expected[t]) << t;
    // The file is read before scaling: 90 and 110 become 180 and 220. The knight keeps its 500,
    // since pair 0 does not cover it.
    EXPECT_EQ(mtl_pawn->packed, pack_score(180, 220));
    EXPECT_EQ(mtl_knight->packed, pack_score(500, 500));
}

// ---- scale pairs ----

TEST_F(EvalParams, DefaultScalePairsKeepTheBuiltInValues)
{
    rebuild();
    for (int i = 0; i < 951; i++) {
        // With the default pairs no value may shift, not even through rounding.
        ASSERT_EQ(eval_params[i].mg, float(eval_param_tuned[i][0])) << i;
        ASSERT_EQ(eval_params[i].eg, float(eval_param_tuned[i][1])) << i;
        ASSERT_EQ(eval_params[i].packed, pack_score(eval_param_tuned[i][0], eval_param_tuned[i][1])) << i;
    }
}

TEST_F(EvalParams, ScalePairsRoundHalfAwayFromZero)
{
    rebuild();
    const int a8 = 56, e1 = 4;
    ASSERT_EQ(PST_N1[a8]->packed, pack_score(-72, -60));
    ASSERT_EQ(PST_N2[a8]->packed, pack_score(-77, -64));  // an odd mg value: it halves to a half
    // Kept to show that none of the three pairs set below reaches the king table.
    PackedScore k_before = PST_K[e1]->packed;

    auto set_pair = [](int pair, int mg, int eg) {
        settings.eval_scale[pair][0] = int16_t(mg);
        settings.eval_scale[pair][1] = int16_t(eg);
    };
    set_pair(1, 50, 150);
    // The eg factor of 2 tells this pair from the other two: knight_outpost goes from 10 to 20,
    // king_danger1 only from 8 to 12.
    set_pair(5, 50, 200);
    set_pair(11, 50, 150);
    rebuild();

    struct Case {
        const EvalParam* p;
        // The floats keep their fraction and rounding happens once, on packing. For
        // knight_outpost_atk 9 * 0.5 * 0.5 = 2.25 packs to 2; rounding after each step would give
        // 5 and then 3.
        float mg, eg;  // stored floats
        // Halves go away from zero on both sides: 17.5 becomes 18 and -108.5 becomes -109.
        int packed_mg, packed_eg;
        const char* what;
    } cases[] = {
        {mtl_knight, 195.0f, 580.5f, 195, 581, "mtl_knight"},
        {king_danger1, -108.5f, 12.0f, -109, 12, "king_danger1"},
        {king_danger2, -43.0f, -6.0f, -43, -6, "king_danger2"},
        {enemy_checks, -8.0f, -48.0f, -8, -48, "enemy_checks"},
        {knight_mobility, 31.0f, 94.0f, 31, 94, "knight_mobility"},
        {knight_outpost, 17.5f, 20.0f, 18, 20, "knight_outpost"},
        // Its name contains two of the texts, so it is scaled twice.
        {knight_outpost_atk, 2.25f, 52.0f, 2, 52, "knight_outpost_atk"},
        {PST_N1[a8], -36.0f, -120.0f, -36, -120, "PST_N1 a8"},
        {PST_N2[a8], -38.5f, -128.0f, -39, -128, "PST_N2 a8"},
        // Names no scale text matches.
        {knight_trapped, -5.0f, -28.0f, -5, -28, "knight_trapped"},
        {mtl_pawn, 100.0f, 100.0f, 100, 100, "mtl_pawn"},
    };
    for (const Case& c : cases) {
        // The expected numbers are multiples of a quarter, which a float holds exactly, so plain
        // equality will do.
        EXPECT_EQ(c.p->mg, c.mg) << c.what;
        EXPECT_EQ(c.p->eg, c.eg) << c.what;
        EXPECT_EQ(c.p->packed, pack_score(c.packed_mg, c.packed_eg)) << c.what;
    }
    EXPECT_EQ(PST_K[e1]->packed, k_before);
}

TEST_F(EvalParams, ScalingAppliesOnTopOfTheFile)
{
    write_params("mtl_pawn,91,110\n");
    settings.eval_scale[0][0] = 50;
    settings.eval_scale[0][1] = 50;
    EXPECT_EQ(rebuild(), "");
    // Half of the file's 91. Scaling the built-in 100 would have given 50, so the file must have
    // been read first.
    EXPECT_EQ(mtl_pawn->mg, 45.5f);
    EXPECT_EQ(mtl_pawn->packed, pack_score(46, 55));
}

// ---- rebuilds ----

TEST_F(EvalParams, RebuildsStartFromScratch)
{
    write_params("fset(\"mtl_pawn\", 90, 110);\nfset(\"mtl_bishop\", 1, 2);\n");
    // Changes every pair, so any value scaled a second time would differ after the next rebuild.
    for (auto& pair : settings.eval_scale) {
        pair[0] = 70;
        pair[1] = 130;
    }
    rebuild();
    std::vector<EvalParam> first(eval_params, eval_params + 951);
    // The last slot of the table: it would point elsewhere if a rebuild appended records instead
    // of starting over.
    EvalParam* first_slot = PST_Q2[63];
    // Starting from the scaled values would take the pawn's mg from 63 down to about 44.
    rebuild();
    EXPECT_EQ(eval_param_count, 951);
    EXPECT_EQ(PST_Q2[63], first_slot);
    EXPECT_EQ(std::memcmp(eval_params, first.data(), 951 * sizeof(EvalParam)), 0);
    EXPECT_EQ(mtl_pawn->packed, pack_score(63, 143));  // 90 * 0.7, 110 * 1.3: scaled once only
}

}  // namespace
