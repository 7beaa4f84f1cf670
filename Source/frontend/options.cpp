#include "frontend/options.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/network.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/files.h"
#include "search/search_control.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "tools/tool_files.h"

// A configuration file may name another one; a cycle of files stops here.
constexpr int CONFIG_NESTING_LIMIT = 8;
constexpr int CONFIG_NAME_CHARS = 100;
constexpr int CONFIG_VALUE_CHARS = FILE_NAME_BYTES + 1; // one more than a path keeps: longer is refused, not cut
constexpr int CONFIG_LINE_SIZE = CONFIG_VALUE_CHARS + 1024; // a value with its name and blanks
constexpr int UCI_ELO_MIN = 1500;

int text_to_int(const char* text)
{
    // strtol reads the leading number, so "12abc" gives 12 and text without one gives 0. The clamp
    // matters where long is wider than int: 3000000000 becomes INT_MAX instead of wrapping.
    long v = std::strtol(text, nullptr, 10);
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
}

double text_to_double(const char* text)
{
    // Infinity and NaN become 0 and large values stop at 1e12 either way, so a caller can convert
    // the result to a 64-bit integer without overflow.
    double v = std::strtod(text, nullptr);
    if (!std::isfinite(v))
        return 0;
    return v < -1e12 ? -1e12 : v > 1e12 ? 1e12 : v;
}

static void print_set_to(const char* name, int value)
{
    char line[256];
    format_text(line, sizeof line, "info string %s set to %d", name, value);
    print_line(line);
}

// Out-of-range input is clamped, not refused: a Hash of 99999 gives 32768. The printed value is
// the one returned, and the caller does the storing.
int option_set_int(const char* name, const char* text, int min, int max)
{
    int v = text_to_int(text);
    v = v < min ? min : v > max ? max : v;
    print_set_to(name, v);
    return v;
}

int option_set_bool(const char* name, const char* text)
{
    // Finds "true" anywhere in the text, in lower case only; "True", "1" and "on" all give 0.
    int v = std::strstr(text, "true") != nullptr;
    print_set_to(name, v);
    return v;
}

bool names_no_file(const char* value)
{
    if (!std::strncmp(value, "<empty>", 7))
        value += 7;
    return !value[std::strspn(value, " \t")];
}

// File and folder options. A value too long for its field is refused whole:
// a cut name would open another file, or none.
static bool set_path_option(const char* name, PathText& field, const char* value)
{
    char line[FILE_NAME_BYTES + 64];
    if (names_no_file(value))
        value = "";
    if (file_name_chars(value) > FILE_NAME_CHARS) {
        format_text(line, sizeof line, "info string %s refused: longer than %d characters", name, FILE_NAME_CHARS);
        print_line(line);
        return false;
    }
    set_text_field(field, value);
    format_text(line, sizeof line, "info string %s set to '%s'", name, field);
    print_line(line);
    return true;
}

struct SpinOption {
    const char* name;
    int16_t Settings::*field;
    int min, max;
};

static const SpinOption spin_options[] = {
    {"MoveOverhead", &Settings::MoveOverhead, 0, 5000},
    {"Contempt", &Settings::Contempt, -150, 150},
    {"Selectivity", &Settings::Selectivity, 0, 200},
    {"MultiPV", &Settings::MultiPV, 1, 255},
    {"OwnBook_Variety", &Settings::OwnBook_Variety, 0, 100},
    {"OwnBook_Depth", &Settings::OwnBook_Depth, 0, 60},
    {"OwnBook2_Depth", &Settings::OwnBook2_Depth, 0, 60},
    {"SyzygyProbeDepth6", &Settings::SyzygyProbeDepth6, -5, 100},
    {"UCI_Elo", &Settings::UCI_Elo, UCI_ELO_MIN, 3300},
};

static const struct {
    const char* name;
    int16_t Settings::*field;
} check_options[] = {
    {"Ponder", &Settings::Ponder},
    {"OwnBook", &Settings::OwnBook},
    {"UCI_LimitStrength", &Settings::UCI_LimitStrength},
};

// The options that are plain values; 1 when name was one.
static int set_plain_option(const char* name, const char* value)
{
    for (const SpinOption& o : spin_options) {
        if (!std::strcmp(name, o.name)) {
            settings.*o.field = int16_t(option_set_int(name, value, o.min, o.max));
            return 1;
        }
    }
    for (const auto& o : check_options) {
        if (!std::strcmp(name, o.name)) {
            settings.*o.field = int16_t(option_set_bool(name, value));
            return 1;
        }
    }
    if (!std::strcmp(name, "Use_NN_eval"))
        engine_state.Use_NN_eval = uint8_t(option_set_bool(name, value));
    else if (!std::strcmp(name, "UCI_Chess960"))
        engine_state.UCI_Chess960 = uint8_t(option_set_bool(name, value));
    else if (!std::strcmp(name, "OwnBook_File"))
        set_path_option(name, settings.OwnBook_File, value);
    else if (!std::strcmp(name, "OwnBook2_File"))
        set_path_option(name, settings.OwnBook2_File, value);
    else if (!std::strcmp(name, "Log")) {
        settings.Log = int16_t(option_set_bool(name, value));
        if (settings.Log)
            open_log_file();
    } else
        return 0;
    return 1;
}

// The options that replace or clear the table, the network or the tablebases.
static void set_shared_data_option(const char* name, const char* value)
{
    if (!std::strcmp(name, "Hash")) {
        int mb = option_set_int(name, value, 0, 32768);
        settings.Hash = mb;
        if (mb != search_control.hash_mb) {
            // A search with size 0 switched the table off; a size again turns it on.
            if (search_control.hash_mb <= 0 && mb > 0)
                search_control.hash_mode = 1;
            search_control.hash_mb = mb;
            // A size that cannot be had leaves a smaller table or the old one.
            hash_init();
            settings.Hash = search_control.hash_mb;
        }
    } else if (!std::strcmp(name, "Threads")) {
        settings.Threads = int16_t(option_set_int(name, value, 1, 160));
        // Made (or ended) now, not in the next search's time.
        search_threads_set(settings.Threads);
    } else if (!std::strcmp(name, "Clear_Hash")) {
        hash_clear();
        print_line("info string Hash table cleared");
    } else if (!std::strcmp(name, "ConfigFilePath")) {
        // No file, nothing to load: interfaces send the empty default at start-up.
        if (set_path_option(name, settings.ConfigFilePath, value) && settings.ConfigFilePath[0])
            load_config_file();
    } else if (!std::strcmp(name, "NN_File")) {
        // Without a network file the engine evaluates with its built-in network.
        if (set_path_option(name, settings.NN_File, names_no_file(value) ? "embedded" : value))
            nn_setup();
    } else if (!std::strcmp(name, "SyzygyPath")) {
        if (set_path_option(name, settings.SyzygyPath, value))
            tb_setup_paths(settings.SyzygyPath);
    }
}

void uci_setoption(const char* name, const char* value)
{
    if (!set_plain_option(name, value))
        set_shared_data_option(name, value);
}

void print_option_spin(const char* name, int value, int min, int max)
{
    char line[256];
    format_text(line, sizeof line, "option name %s type spin default %d min %d max %d", name, value, min, max);
    print_line(line);
}

void print_option_check(const char* name, int value)
{
    char line[256];
    format_text(line, sizeof line, "option name %s type check default %s", name, value ? "true" : "false");
    print_line(line);
}

static void print_option_string(const char* name, const char* value)
{
    char line[FILE_NAME_BYTES + 64];
    format_text(line, sizeof line, "option name %s type string default %s", name, value);
    print_line(line);
}

void print_option_lines()
{
    const Settings& s = configured_settings;
    print_option_string("ConfigFilePath", s.ConfigFilePath);
    print_option_spin("Hash", s.Hash, 0, 32768);
    print_option_spin("Threads", s.Threads, 1, 160);
    print_line("option name Clear_Hash type button");
    print_option_string("NN_File", settings.NN_File);
    print_option_check("Use_NN_eval", engine_state.Use_NN_eval);
    print_option_check("OwnBook", s.OwnBook);
    print_option_string("OwnBook_File", s.OwnBook_File);
    print_option_spin("OwnBook_Depth", s.OwnBook_Depth, 0, 60);
    print_option_string("OwnBook2_File", s.OwnBook2_File);
    print_option_spin("OwnBook2_Depth", s.OwnBook2_Depth, 0, 60);
    print_option_spin("OwnBook_Variety", s.OwnBook_Variety, 0, 100);
    print_option_string("SyzygyPath", s.SyzygyPath);
    print_option_spin("SyzygyProbeDepth6", s.SyzygyProbeDepth6, -5, 100);
    print_option_check("Log", s.Log);
    print_option_check("Ponder", s.Ponder);
    print_option_spin("MultiPV", s.MultiPV, 1, 255);
    print_option_check("UCI_Chess960", engine_state.UCI_Chess960);
    print_option_spin("MoveOverhead", s.MoveOverhead, 0, 5000);
    print_option_check("UCI_LimitStrength", s.UCI_LimitStrength);
    int max_elo = int(search_control.max_elo);
    if (configured_settings.UCI_Elo == 0)
        configured_settings.UCI_Elo = int16_t(max_elo);
    // The value may lie above the calibrated maximum (the limit is then off),
    // but a default outside its own range is refused by some interfaces.
    int elo_max = std::max(max_elo, UCI_ELO_MIN);
    print_option_spin("UCI_Elo", std::clamp(int(s.UCI_Elo), UCI_ELO_MIN, elo_max), UCI_ELO_MIN, elo_max);
    print_option_spin("Contempt", s.Contempt, -150, 150);
    print_option_spin("Selectivity", s.Selectivity, 0, 200);
}

// Reads one line of any length into line (cut to size - 1, without its line
// end or a CR before it). Returns the length of the line as it stood in the
// file, its LF included, or -1 at the end of the file.
static int read_config_line(FILE* f, char* line, int size)
{
    int n = 0, raw = 0, c;
    while ((c = std::fgetc(f)) != EOF) {
        raw++;
        if (c == '\n')
            break;
        // Characters beyond the buffer are still read and counted, so the rest of a long line is
        // not taken for the next one.
        if (n < size - 1)
            line[n++] = char(c);
    }
    if (c == EOF && raw == 0)
        return -1;
    if (n > 0 && line[n - 1] == '\r')
        n--;
    line[n] = 0;
    return raw;
}

static void apply_config_line(char* line)
{
    // Text from the first '#' on is dropped, so a value cannot contain one. "Hash = 256" gives the
    // name "Hash" and the value "256"; a line without '=' is ignored.
    char* comment = std::strchr(line, '#');
    if (comment)
        *comment = 0;
    char* eq = std::strchr(line, '=');
    if (!eq)
        return;
    char* name_end = eq;
    // The bound stops the scan at the buffer's start when only blanks precede the '='; the name is
    // then empty and matches no option.
    while (name_end > line && name_end[-1] == ' ')
        name_end--;
    const char* value = eq + 1;
    while (*value == ' ')
        value++;
    char name[CONFIG_NAME_CHARS + 1], text[CONFIG_VALUE_CHARS + 1];
    int name_len = int(name_end - line);
    if (name_len > CONFIG_NAME_CHARS)
        name_len = CONFIG_NAME_CHARS;
    std::memcpy(name, line, size_t(name_len));
    name[name_len] = 0;
    copy_text_field(text, sizeof text, value);
    uci_setoption(name, text);
}

// Editors on Windows begin a UTF-8 file with a byte-order mark: it is no
// part of the first line.
static void skip_byte_order_mark(FILE* f)
{
    static const unsigned char mark[3] = {0xEF, 0xBB, 0xBF};
    for (unsigned char m : mark) {
        if (std::fgetc(f) != m) {
            std::rewind(f);
            return;
        }
    }
}

bool load_config_file()
{
    static int nesting = 0;
    if (nesting >= CONFIG_NESTING_LIMIT)
        return true;
    FILE* f = open_file(settings.ConfigFilePath, "r");
    if (!f) {
        print_open_failure(settings.ConfigFilePath);
        return false;
    }
    skip_byte_order_mark(f);
    char line[CONFIG_LINE_SIZE];
    format_text(line, sizeof line, "info string loading parameters from %s", settings.ConfigFilePath);
    print_line(line);
    nesting++;
    int raw;
    while ((raw = read_config_line(f, line, sizeof line)) >= 0) {
        if (raw >= 4)
            apply_config_line(line);
    }
    nesting--;
    std::fclose(f);
    settings.eval_params_dirty = 1;
    settings_commit();
    return true;
}
