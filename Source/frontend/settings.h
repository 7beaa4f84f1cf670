// The option record (active and configured copies) and the front end's run state.
#pragma once
#include <cstdint>

#include "platform/files.h"

// A file name or a list of folders, as long as a user may give one.
using PathText = char[FILE_NAME_BYTES + 1];

struct Settings {
    uint16_t eval_params_dirty;
    int32_t Hash;
    int16_t Threads;
    int16_t MoveOverhead;
    int16_t Ponder;
    int16_t MultiPV;
    int16_t UCI_LimitStrength;
    int16_t UCI_Elo;
    int16_t Log;
    int16_t OwnBook;
    int16_t OwnBook_Variety;
    int16_t OwnBook_Depth;
    int16_t OwnBook2_Depth;
    int16_t eval_noise;
    PathText NN_File;
    PathText ConfigFilePath;
    PathText OwnBook_File;
    PathText OwnBook2_File;
    PathText SyzygyPath;
    int16_t tb_probe_depth;
    int16_t SyzygyProbeDepth6;
    int16_t Contempt;
    int16_t contempt_material;
    int16_t Selectivity;
    int16_t SEP_depth;
    int16_t SEP_margin;
    int16_t NMP_depth;
    int16_t FP_depth;
    int16_t FP_margin;
    int16_t LMP_depth;
    int16_t LMP_count;
    int16_t LMR_depth;
    int16_t eval_scale[13][2];
};

struct EngineState {
    uint8_t quit;
    float noise;
    uint8_t Use_NN_eval;
    uint8_t UCI_Chess960;
    uint8_t trace;
    uint8_t debug;
    PathText input_file;
    PathText pgn_file;
    PathText output_file;
    uint64_t tag_key;
    uint16_t uci_mode;
};

extern Settings settings;             // active copy: what the engine reads
extern Settings configured_settings;  // what the user asked for; listed by "uci"
extern EngineState engine_state;

// Built-in defaults into the configured copy, then configured -> active.
void settings_init_defaults();
// Active -> configured (after switches, configuration file, every "setoption").
void settings_commit();
// Configured -> active (console "set ss 1").
void settings_restore();
void engine_state_init_defaults();

// Copies text into a fixed field, cut to the field's capacity minus one.
void copy_text_field(char* field, unsigned capacity, const char* text);
template <unsigned N>
inline void set_text_field(char (&field)[N], const char* text)
{
    copy_text_field(field, N, text);
}
