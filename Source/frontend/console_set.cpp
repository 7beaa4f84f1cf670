// The console's "set" sub-commands.
#include <cstring>

#include "frontend/console.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "search/search_control.h"
#include "search/tt.h"

constexpr int SET_NAME_CHARS = 31;
constexpr int DEPTH_LIMIT_MAX = 66;
constexpr int MULTIPV_MAX = 255;

static int clamp_int(int v, int min, int max)
{
    return v < min ? min : v > max ? max : v;
}

// Seconds, written as a decimal or as minutes and seconds joined by ":".
static double level_seconds(const char* text)
{
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return text_to_double(text);
    // text_to_int stops reading at the colon, so "1:30" gives 1 * 60.0 + 30 = 90 seconds; without
    // a colon, "90" is taken as seconds directly.
    return text_to_int(text) * 60.0 + text_to_double(colon + 1);
}

static void print_set_value(const char* name, int value)
{
    char line[96];
    format_text(line, sizeof line, "%s set to %d", name, value);
    print_line(line);
}

// "level": moves, time and increment of the console's time control.
static void set_level(const ConsoleCommand* c)
{
    SearchControl& sc = search_control;
    int moves = clamp_int(text_to_int(c->word[2]), 0, 255);
    float t = float(level_seconds(c->word[3]));
    float inc = float(text_to_double(c->word[4]));
    sc.level_moves = uint8_t(moves);
    sc.level_time = t;
    sc.increment = inc;
    // Both sides' clocks restart at the new time. level_time keeps the value too, because a new
    // game or a loaded PGN refills the clocks from it.
    sc.clock[0] = sc.clock[1] = t;
    char line[128];
    format_text(line, sizeof line, "set level to %d moves in %0.2f seconds, inc %0.2f", moves, double(t), double(inc));
    print_line(line);
}

static void set_selectivity_off()
{
    // FP_depth and Selectivity keep their current values here.
    settings.NMP_depth = 99;
    settings.SEP_depth = 0;
    settings.LMP_depth = 0;
    settings.LMR_depth = 99;
    print_line("selectivity set to OFF");
}

struct SettingField {
    const char* name;
    int16_t Settings::*field;
};

static const SettingField pruning_fields[] = {
    {"NMP_depth", &Settings::NMP_depth}, {"SEP_depth", &Settings::SEP_depth},     {"FP_depth", &Settings::FP_depth},
    {"LMP_depth", &Settings::LMP_depth}, {"LMR_depth", &Settings::LMR_depth},     {"Selectivity", &Settings::Selectivity},
    {"ponder", &Settings::Ponder},
};

// The first matching branch wins, and names are compared exactly except for "multipv". A missing
// word is empty and so reads as 0, and a name that matches neither a branch nor the table changes
// nothing and prints nothing.
void console_set(const ConsoleCommand* c)
{
    SearchControl& sc = search_control;
    char name[SET_NAME_CHARS + 1];
    set_text_field(name, c->word[1]);
    const char* value = c->word[2];
    int v = text_to_int(value);

    if (!std::strcmp(name, "hash")) {
        // A table of no entries stays off whatever is asked.
        sc.hash_mode = uint8_t(hash_entries ? clamp_int(v, 0, 255) : 0);
    } else if (!std::strcmp(name, "noise")) {
        engine_state.noise = float(text_to_double(value));
    } else if (std::strstr(name, "multipv")) {
        // A substring test, so a longer name containing "multipv" also lands here. A missing or
        // zero value becomes 1.
        settings.MultiPV = int16_t(clamp_int(v, 1, MULTIPV_MAX));
    } else if (!std::strcmp(name, "debug")) {
        engine_state.debug = uint8_t(clamp_int(v, 0, 255));
    } else if (!std::strcmp(name, "frc")) {
        engine_state.UCI_Chess960 = uint8_t(v != 0);
    } else if (!std::strcmp(name, "level")) {
        set_level(c);
    } else if (!std::strcmp(name, "depth")) {
        sc.depth_limit = int8_t(clamp_int(v, 0, DEPTH_LIMIT_MAX));
    } else if (!std::strcmp(name, "nodes")) {
        double n = text_to_double(value);
        // text_to_double caps the number at 1e12, so the cast fits; zero and negative input store
        // 0, since converting a negative double to an unsigned type is undefined.
        sc.node_limit = n > 0 ? uint64_t(n) : 0;
        // The depth limit goes to its top so that an earlier "depth" setting does not end the
        // search before the node limit.
        sc.depth_limit = DEPTH_LIMIT_MAX;
    } else if (!std::strcmp(name, "target_nps")) {
        double nps = text_to_double(value);
        sc.nps_limit = float(nps);
        settings.UCI_LimitStrength = 1;
        char line[64];
        format_text(line, sizeof line, "target_nps set to %.0f", nps);
        print_line(line);
    } else if (!std::strcmp(name, "ss")) {
        if (v == 1) {
            settings_restore();
            print_line("set default personality");
        } else {
            set_selectivity_off();
        }
    } else {
        for (const SettingField& f : pruning_fields) {
            if (!std::strcmp(name, f.name)) {
                // Clamped before narrowing, so 40000 is stored and printed as 32767 instead of
                // wrapping to a negative number.
                v = clamp_int(v, -32768, 32767);
                settings.*f.field = int16_t(v);
                print_set_value(name, v);
            }
        }
    }
}
