/*
 * Keeps the option record in two copies beside the run state and moves whole records by
 * assignment. Commit and restore replace every field, so changes to the active copy that were not
 * committed are lost at a restore.
 */
#include "frontend/settings.h"

#include <cstring>

Settings settings;
Settings configured_settings;
EngineState engine_state;

void copy_text_field(char* field, unsigned capacity, const char* text)
{
    // capacity is unsigned, so 0 has to leave here before capacity - 1 wraps around.
    if (capacity == 0)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n > capacity - 1)
        n = capacity - 1;
    // A null or empty text skips the copy and still leaves an empty, terminated field.
    if (n)
        std::memcpy(field, text, n);
    field[n] = 0;
}

void settings_init_defaults()
{
    // Value initialisation zeroes what is not set below, such as ConfigFilePath, which run_program
    // tests to decide whether to load a file.
    Settings s{};
    s.eval_params_dirty = 1;
    s.Hash = 64;
    s.Threads = 1;
    s.MoveOverhead = 50;
    s.Ponder = 1;
    s.MultiPV = 1;
    s.UCI_LimitStrength = 0;
    s.UCI_Elo = 0;
    s.Log = 0;
    s.OwnBook = 0;
    s.OwnBook_Variety = 25;
    s.OwnBook_Depth = 24;
    s.OwnBook2_Depth = 0;
    s.eval_noise = 0;
    set_text_field(s.NN_File, "embedded");
    s.tb_probe_depth = 0;
    s.SyzygyProbeDepth6 = 1;
    s.Contempt = 0;
    s.contempt_material = 15;
    s.Selectivity = 100;
    s.SEP_depth = 3;
    s.SEP_margin = 75;
    s.NMP_depth = 3;
    s.FP_depth = 3;
    s.FP_margin = 125;
    s.LMP_depth = 6;
    s.LMP_count = 3;
    s.LMR_depth = 3;
    for (auto& pair : s.eval_scale)
        pair[0] = pair[1] = 100;
    configured_settings = s;
    settings = configured_settings;
}

void settings_commit()
{
    configured_settings = settings;
}

void settings_restore()
{
    settings = configured_settings;
}

void engine_state_init_defaults()
{
    EngineState e{};
    e.quit = 0;
    e.noise = 0.0f;
    e.Use_NN_eval = 1;
    e.UCI_Chess960 = 0;
    e.trace = 0;
    e.debug = 0;
    e.tag_key = 0;
    e.uci_mode = 1;
    engine_state = e;
}
