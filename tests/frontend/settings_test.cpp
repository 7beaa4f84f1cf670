/*
 * Compares the global settings block with a table of expected defaults, then tries commit and
 * restore, then fills text fields with more than they hold. Each test first calls
 * settings_init_defaults(), because the block is shared by the whole process and a value left by
 * one test would otherwise reach the next. The engine state has its own initialiser and is checked
 * beside the settings.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/settings.h"

TEST(Settings, DefaultsMatchTheTable)
{
    settings_init_defaults();
    // The rows copy the values when the array is built, so the defaults must be set before it.
    struct Row {
        const char* name;
        long value;
        long expected;
    } rows[] = {
        {"eval_params_dirty", settings.eval_params_dirty, 1}, {"Hash", settings.Hash, 64},
        {"Threads", settings.Threads, 1}, {"MoveOverhead", settings.MoveOverhead, 50},
        {"Ponder", settings.Ponder, 1}, {"MultiPV", settings.MultiPV, 1},
        {"UCI_LimitStrength", settings.UCI_LimitStrength, 0}, {"UCI_Elo", settings.UCI_Elo, 0},
        {"Log", settings.Log, 0}, {"OwnBook", settings.OwnBook, 0},
        {"OwnBook_Variety", settings.OwnBook_Variety, 25}, {"OwnBook_Depth", settings.OwnBook_Depth, 24},
        {"OwnBook2_Depth", settings.OwnBook2_Depth, 0}, {"eval_noise", settings.eval_noise, 0},
        {"tb_probe_depth", settings.tb_probe_depth, 0}, {"SyzygyProbeDepth6", settings.SyzygyProbeDepth6, 1},
        {"Contempt", settings.Contempt, 0}, {"contempt_material", settings.contempt_material, 15},
        {"Selectivity", settings.Selectivity, 100}, {"SEP_depth", settings.SEP_depth, 3},
        {"SEP_margin", settings.SEP_margin, 75}, {"NMP_depth", settings.NMP_depth, 3},
        {"FP_depth", settings.FP_depth, 3}, {"FP_margin", settings.FP_margin, 125},
        {"LMP_depth", settings.LMP_depth, 6}, {"LMP_count", settings.LMP_count, 3},
        {"LMR_depth", settings.LMR_depth, 3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.value, r.expected) << r.name;
    EXPECT_STREQ(settings.NN_File, "embedded");
    EXPECT_STREQ(settings.ConfigFilePath, "");
    EXPECT_STREQ(settings.OwnBook_File, "");
    EXPECT_STREQ(settings.OwnBook2_File, "");
    EXPECT_STREQ(settings.SyzygyPath, "");
    for (auto& pair : settings.eval_scale) {
        EXPECT_EQ(pair[0], 100);
        EXPECT_EQ(pair[1], 100);
    }
    // A bytewise comparison: padding and the bytes behind each string's terminator must agree too,
    // not just the visible values.
    EXPECT_EQ(std::memcmp(&settings, &configured_settings, sizeof(Settings)), 0);

    engine_state_init_defaults();
    EXPECT_EQ(engine_state.quit, 0);
    EXPECT_EQ(engine_state.noise, 0.0f);
    EXPECT_EQ(engine_state.Use_NN_eval, 1);
    EXPECT_EQ(engine_state.UCI_Chess960, 0);
    EXPECT_EQ(engine_state.uci_mode, 1);
    EXPECT_EQ(engine_state.tag_key, 0u);
}

TEST(Settings, RestoreKeepsCommittedOptionsAndUndoesConsoleChanges)
{
    settings_init_defaults();
    settings.MultiPV = 3;  // a "setoption", which commits
    settings_commit();
    settings.NMP_depth = 7;  // a console-only change
    settings_restore();
    EXPECT_EQ(settings.MultiPV, 3);
    // Back to the default of 3, the value in force at the commit; the 7 came after it.
    EXPECT_EQ(settings.NMP_depth, 3);
}

TEST(Settings, TextFieldsAreCutToCapacity)
{
    settings_init_defaults();
    // Room for the longest name in UTF-8: 1023 characters of 4 bytes.
    std::string long_text(5000, 'x');
    set_text_field(settings.SyzygyPath, long_text.c_str());
    // 1023 * 4 = 4092 of the 5000 characters stay, followed by the terminator.
    EXPECT_EQ(std::strlen(settings.SyzygyPath), 4092u);
    set_text_field(settings.NN_File, long_text.c_str());
    EXPECT_EQ(std::strlen(settings.NN_File), 4092u);
    set_text_field(settings.NN_File, "net.bin");
    // A short name over a long one must end at its own terminator, with no x of the old text
    // showing.
    EXPECT_STREQ(settings.NN_File, "net.bin");
}
