/*
 * Carries the program from its first set-up to its exit code. run_program fills in the defaults,
 * lets apply_switches overwrite them in settings, engine_state and search_control, then allocates
 * the hash table, loads the configuration file and runs the one mode chosen. The order matters:
 * each later source overrides the earlier ones, and the evaluation parameters and the network are
 * set up only when all of them have been read. A refused switch ends the run with result 1 before
 * the hash table exists, while a failure after that point goes through clean_up.
 */
#include "frontend/startup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "book/book.h"
#include "eval/eval_params.h"
#include "eval/hce.h"
#include "eval/network.h"
#include "frontend/bench.h"
#include "frontend/engine_mode.h"
#include "frontend/locks.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "frontend/uci.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/timer_resolution.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "tools/pgn_scan.h"
#include "tools/tool_files.h"
#include "tools/tune_maker.h"

int32_t bench_in_control_thread;
// Zero while no timer period has been begun; clean_up ends the period only when this is set.
uint32_t timer_period;
// Taken before output_lock by the code that prints search lines; taking the two in the opposite
// order could deadlock.
SpinLock pv_lock;
SpinLock node_total_lock;

static const char builtin_tb_paths[] = "C:\\Chess\\Syzygy;C:\\Chess\\Syzygy\\6-Piece";

// What a value word must be.
enum ValueKind { ANY_TEXT, WHOLE_NUMBER, DECIMAL_NUMBER };

static bool is_value_of_kind(const char* text, ValueKind kind)
{
    char* end = nullptr;
    switch (kind) {
    case ANY_TEXT:
        return true;
    case WHOLE_NUMBER:
        std::strtol(text, &end, 10);
        break;
    case DECIMAL_NUMBER:
        // strtod also accepts "inf" and "nan" and turns 1e999 into infinity; all of these are
        // refused.
        if (!std::isfinite(std::strtod(text, &end)))
            return false;
        break;
    }
    // The whole word must have been used: "12abc" fails because end stops at the "a", and an empty
    // word fails because end never moves.
    return end != text && !*end;
}

// A switch without its value, or with one of another kind, ends the run:
// it would otherwise run with a setting that was not asked for.
static void print_refused_switch(const char* name, const char* needs, const char* given)
{
    char line[320];
    // The quoted word is cut to 200 characters, which keeps the closing quote inside the buffer.
    if (given)
        format_text(line, sizeof line, "info string %s needs %s, not \"%.200s\"", name, needs, given);
    else
        format_text(line, sizeof line, "info string %s needs %s", name, needs);
    print_line(line);
}

// Walks the words; a switch that takes values leaves the walk on its last
// value word, which the switches further down the table are then tested on.
struct SwitchWalk {
    int argc;
    char** argv;
    // Stays below argc: the loop in apply_switches checks it, and take moves it only when another
    // word exists.
    int i;
    const char* name; // the switch last matched, whose values are taken

    bool is(const char* switch_name)
    {
        if (std::strcmp(argv[i], switch_name))
            return false;
        name = argv[i];
        return true;
    }
    // Matches the part anywhere in the word, so one test catches a whole family of switches; name
    // then tells which one it was.
    bool contains(const char* part)
    {
        if (!std::strstr(argv[i], part))
            return false;
        name = argv[i];
        return true;
    }
    // The next word as a value of the kind; false, after saying what the
    // switch needs, when there is none or it is not of that kind.
    bool take(const char** value, const char* needs, ValueKind kind = ANY_TEXT)
    {
        // Here i stays on the switch itself, since there is no word to move to.
        if (i + 1 >= argc) {
            print_refused_switch(name, needs, nullptr);
            return false;
        }
        *value = argv[++i];
        if (is_value_of_kind(*value, kind))
            return true;
        print_refused_switch(name, needs, *value);
        return false;
    }
};

// A switch's file name or folder list. One too long for its field is refused
// with the run (result 1): a cut name would open another file, or none.
static int set_path_switch(const char* name, PathText& field, const char* value)
{
    // The length is checked before the copy because set_text_field would cut the value without a
    // word.
    if (file_name_chars(value) <= FILE_NAME_CHARS) {
        set_text_field(field, value);
        return 0;
    }
    char line[320];
    format_text(line, sizeof line, "info string %.200s refused: longer than %d characters", name, FILE_NAME_CHARS);
    print_line(line);
    return 1;
}

// The book of -book is opened only at the probes, which are silent: a book
// that cannot be opened is reported once here, and the engine goes on
// without it.
static void report_unreadable_book(const char* name)
{
    if (!name[0])
        return;
    // Opened only to learn whether it can be read; the handle is closed at once.
    if (FILE* f = open_file(name, "rb"))
        std::fclose(f);
    else
        print_open_failure(name);
}

static int clamp_int(int v, int min, int max)
{
    return v < min ? min : v > max ? max : v;
}

// -tune, -tune2, -tune3, -tune4: file, rate, count and an optional flag.
static int take_tuning_words(SwitchWalk& s)
{
    const char* v;
    // The words are taken strictly from left to right, and the first one refused stops the rest
    // from being read.
    if (!s.take(&v, "a file name") || set_path_switch(s.name, engine_state.input_file, v))
        return 1;
    if (!s.take(&v, "a rate", DECIMAL_NUMBER))
        return 1;
    // Only the upper end is checked here; is_value_of_kind has already refused words that are not
    // finite numbers.
    if (text_to_double(v) > 0.008) {
        print_refused_switch(s.name, "a rate of at most 0.008", v);
        return 1;
    }
    if (!s.take(&v, "a count", WHOLE_NUMBER))
        return 1;
    if (text_to_int(v) < 1) {
        print_refused_switch(s.name, "a count of at least 1", v);
        return 1;
    }
    // The flag is recognised by its first character alone and is skipped, not stored. Another
    // switch begins with "-" and so is left for the main loop.
    if (s.i + 1 < s.argc && (s.argv[s.i + 1][0] == '0' || s.argv[s.i + 1][0] == '1'))
        s.i++;
    // Replaces what -hash and -tbpath set earlier on the command line; the same switches given
    // after this one still take effect.
    settings.Hash = 0;
    set_text_field(settings.SyzygyPath, builtin_tb_paths);
    return 0;
}

static void set_nps_limit(const char* text)
{
    // Clamped while still a double, so the stored limit is always within the range that
    // elo_for_nps is then asked about.
    double f = std::clamp(text_to_double(text), double(NPS_LIMIT_MIN), double(NPS_LIMIT_MAX));
    search_control.nps_limit = float(f);
    // A speed limit is expressed as a strength limit too: the option is switched on and UCI_Elo is
    // replaced by the value that belongs to the speed.
    settings.UCI_LimitStrength = 1;
    settings.UCI_Elo = int16_t(elo_for_nps(search_control.nps_limit));
    char line[32];
    format_text(line, sizeof line, "Elo= %d", settings.UCI_Elo);
    print_line(line);
}

// Returns 1 when a switch was refused, after the reason has been printed, else 0. Words that match
// nothing are passed over. run_mode keeps the caller's value unless a mode switch is met, and of
// several mode switches the last one wins. Only the active settings change; the caller commits
// them.
int apply_switches(int argc, char** argv, int* run_mode)
{
    SearchControl& sc = search_control;
    static const char* const tune_names[4] = {"-tune", "-tune2", "-tune3", "-tune4"};
    for (SwitchWalk s{argc, argv, 1, nullptr}; s.i < argc; s.i++) {
        const char* v;
        if (s.is("-uci"))
            engine_state.uci_mode = 1;
        if (s.is("-c"))
            engine_state.uci_mode = 0;
        if (s.is("-log"))
            settings.Log = 1;
        if (s.is("-noise")) {
            if (!s.take(&v, "a number of seconds", DECIMAL_NUMBER))
                return 1;
            engine_state.noise = float(text_to_double(v));
        }
        if (s.is("-quiet")) {
            // The value print_pv_line treats as quiet, so not even a stopped search prints its PV.
            // Logging goes off as well, unless -log follows later.
            engine_state.noise = 9999.0f;
            settings.Log = 0;
        }
        if (s.is("-cfg") && (!s.take(&v, "a file name") || set_path_switch("-cfg", settings.ConfigFilePath, v)))
            return 1;
        if (s.is("-d")) {
            if (!s.take(&v, "a depth", WHOLE_NUMBER))
                return 1;
            // The clamp also keeps the value within int8_t. The long time for a single move leaves
            // the depth, not the clock, to end the search in ordinary use.
            sc.depth_limit = int8_t(clamp_int(text_to_int(v), 0, 66));
            sc.level_time = 10000.0f;
            sc.level_moves = 1;
        }
        if (s.is("-t")) {
            if (!s.take(&v, "a number of seconds", DECIMAL_NUMBER))
                return 1;
            sc.level_time = float(text_to_double(v));
            sc.level_moves = 1;
        }
        if (s.is("-n")) {
            if (!s.take(&v, "a number of nodes", DECIMAL_NUMBER))
                return 1;
            double n = text_to_double(v);
            sc.level_moves = 1;
            sc.level_time = 1000.0f;
            // Zero would mean no limit, so anything below 1 becomes 1. Decimal input allows forms
            // such as 5e6, and text_to_double caps the value at 1e12, which fits the integer.
            sc.node_limit = n < 1 ? 1 : uint64_t(n);
        }
        if (s.is("-nps")) {
            if (!s.take(&v, "a number of nodes per second", DECIMAL_NUMBER))
                return 1;
            set_nps_limit(v);
        }
        if (s.is("-hash")) {
            if (!s.take(&v, "a size in MB", WHOLE_NUMBER))
                return 1;
            // Only recorded here: run_program may still change the size through hash_for_limits
            // before the table is allocated.
            settings.Hash = clamp_int(text_to_int(v), 0, 32768);
        }
        if (s.is("-threads")) {
            if (!s.take(&v, "a number of threads", WHOLE_NUMBER))
                return 1;
            settings.Threads = int16_t(clamp_int(text_to_int(v), 1, 160));
        }
        if (s.is("-book") && (!s.take(&v, "a file name") || set_path_switch("-book", settings.OwnBook_File, v)))
            return 1;
        if (s.is("-tbpath") && (!s.take(&v, "a folder list") || set_path_switch("-tbpath", settings.SyzygyPath, v)))
            return 1;
        if (s.is("-tbx"))
            set_text_field(settings.SyzygyPath, builtin_tb_paths);
        if (s.is("-use_hce"))
            engine_state.Use_NN_eval = 0;
        if (s.is("-use_nn"))
            engine_state.Use_NN_eval = 1;
        if (s.is("-o") && (!s.take(&v, "a file name") || set_path_switch("-o", engine_state.output_file, v)))
            return 1;
        if (s.is("-anepd")) {
            if (!s.take(&v, "a file name") || set_path_switch("-anepd", engine_state.input_file, v))
                return 1;
            *run_mode = MODE_ANALYSE_EPD;
            engine_state.noise = 9999.0f;
        }
        if (s.contains("-scan_pgn")) {
            // Stays 0 for a plain -scan_pgn, which takes its file name but leaves the run mode
            // alone.
            int variant = 0;
            for (int k = 1; k <= 4; k++) {
                char name[16];
                std::snprintf(name, sizeof name, "-scan_pgn%d", k);
                if (!std::strcmp(s.name, name))
                    variant = k;
            }
            if (!s.take(&v, "a file name") || set_path_switch(s.name, engine_state.pgn_file, v))
                return 1;
            // Variant 3 becomes MODE_SCAN_PGN1 + 2; run_mode_of turns it back into 3 for scan_pgn.
            if (variant)
                *run_mode = MODE_SCAN_PGN1 + variant - 1;
        }
        if (s.is("-bench"))
            *run_mode = MODE_BENCH;
        if (s.is("-pbench")) {
            *run_mode = MODE_BENCH;
            bench_in_control_thread = 1;
        }
        if (s.is("-mkconfig"))
            *run_mode = MODE_MAKE_CONFIG;
        if (s.is("-mkbook")) {
            if (!s.take(&v, "a file name") || set_path_switch("-mkbook", engine_state.pgn_file, v))
                return 1;
            *run_mode = MODE_MAKE_BOOK;
        }
        if (s.is("-mktune1") || s.is("-mktune2")) {
            // Decided before take, which moves the walk on to the file name; asking s.is
            // afterwards would test that word instead.
            int mode = s.is("-mktune1") ? MODE_MAKE_TUNE1 : MODE_MAKE_TUNE2;
            if (!s.take(&v, "a file name") || set_path_switch(s.name, engine_state.input_file, v))
                return 1;
            *run_mode = mode;
        }
        if (s.is("-mktraindata")) {
            if (!s.take(&v, "a file name") || set_path_switch("-mktraindata", engine_state.input_file, v))
                return 1;
            if (!s.take(&v, "a count", WHOLE_NUMBER))
                return 1;
            *run_mode = MODE_MAKE_TRAIN_DATA;
        }
        for (int k = 0; k < 4; k++) {
            // The whole word is compared, so "-tune" does not match "-tune2", and k gives the
            // mode's offset from MODE_TUNE1.
            if (s.is(tune_names[k])) {
                *run_mode = MODE_TUNE1 + k;
                if (take_tuning_words(s))
                    return 1;
                // The walk now stands on a value word, which must not be tested against the
                // remaining tuning names.
                break;
            }
        }
    }
    return 0;
}

// Picks a table size to suit a short search. The size asked for survives only when the depth limit
// is above 12 and there is no node limit; otherwise it is replaced, even if it was 0.
int hash_for_limits(int hash_mb, int depth_limit, uint64_t node_limit)
{
    if (depth_limit <= 7)
        hash_mb = 1;
    else if (depth_limit <= 12)
        hash_mb = 1 << (depth_limit - 7);
    // A node limit overrules the size chosen by depth. With 100000 nodes the size doubles for
    // 32000 and 64000 but not for 128000, giving 4 MB; above 1024000 nodes it stays at 64 MB.
    if (node_limit) {
        hash_mb = 1;
        for (int k = 0; k <= 5 && node_limit > (32000ULL << k); k++)
            hash_mb *= 2;
    }
    return hash_mb;
}

static void begin_timer_period(int run_mode)
{
    // The two modes that make tuning files ask for 1 ms, all others for 5 ms; the request is then
    // moved into the range the system reports.
    uint32_t wanted = run_mode == MODE_MAKE_TUNE1 || run_mode == MODE_MAKE_TUNE2 ? 1 : 5;
    uint32_t min_ms, max_ms;
    if (!timer_period_range(&min_ms, &max_ms)) {
        // Not fatal: timer_period stays 0 and the run goes on with the system's own resolution.
        print_line("error setting timer resolution\n");
        return;
    }
    wanted = wanted < min_ms ? min_ms : wanted;
    wanted = wanted > max_ms ? max_ms : wanted;
    if (timer_period_begin(wanted))
        timer_period = wanted;
    else
        print_line("Error setting timer resolution");
}

static void run_mode_of(int run_mode)
{
    switch (run_mode) {
    case MODE_ENGINE:
        run_engine_mode();
        break;
    case MODE_ANALYSE_EPD:
        run_epd_analysis();
        break;
    case MODE_BENCH:
        run_benchmark();
        break;
    case MODE_SCAN_PGN1:
    case MODE_SCAN_PGN1 + 1:
    case MODE_SCAN_PGN1 + 2:
    case MODE_SCAN_PGN1 + 3:
        scan_pgn(engine_state.pgn_file, engine_state.output_file, run_mode - MODE_SCAN_PGN1 + 1);
        break;
    case MODE_MAKE_BOOK:
        book_make_from_pgn();
        break;
    case MODE_MAKE_TUNE1:
    case MODE_MAKE_TUNE2:
        make_tune_file(engine_state.input_file, engine_state.output_file, run_mode - MODE_MAKE_TUNE1 + 1);
        break;
    default:
        break;
    }
}

static void clean_up()
{
    std::free(hash_table);
    // The pointer and both size fields are reset together, so none of them still describes the
    // freed table.
    hash_table = nullptr;
    hash_entries = 0;
    hash_mask = 0;
    free_game_data();
    if (timer_period)
        timer_period_end(timer_period);
    // Closed last, so that lines printed by the steps before it can still reach the log.
    close_log_file();
}

// Returns 1 when the start fails or the chosen mode cannot run, and 0 once the mode has finished.
int run_program(int argc, char** argv)
{
    // Comes first because the steps below may already print, for example a refused switch.
    output_init();
    engine_srand(unsigned(monotonic_ns() / 1000000));
    for (AcquireRelease<ThreadData*>& td : thread_data)
        td = nullptr;
    if (alloc_game_data())
        return 1;
    init_attack_tables();
    kpk_bitbase_init();
    // The three sets of defaults must be in place before the switches are read, or they would wipe
    // out what the switches set.
    settings_init_defaults();
    search_control_init_defaults();
    engine_state_init_defaults();
    int run_mode = MODE_ENGINE;
    if (apply_switches(argc, argv, &run_mode))
        return 1;
    // These modes are turned away only after their switches have been checked, but before the hash
    // table is allocated.
    if (run_mode >= MODE_TUNE1 && run_mode <= MODE_MAKE_TRAIN_DATA) {
        std::fputs("Need to compile with 'make ttune'\n", stdout);
        return 1;
    }
    // The switch clamps the count to 1..160, which fits into the byte.
    search_control.threads = uint8_t(settings.Threads);

    char line[64];
    format_text(line, sizeof line, "info string Hello from %s", ENGINE_NAME);
    print_line(line);
    settings.Hash = hash_for_limits(settings.Hash, search_control.depth_limit, search_control.node_limit);
    // hash_init works from this field and may lower it, which is why the result is copied back to
    // settings.Hash.
    search_control.hash_mb = settings.Hash;
    if (!hash_init())
        return 1;
    settings.Hash = search_control.hash_mb; // a smaller table when that size cannot be had
    // Lines printed before this point, such as the greeting, are not in the log, as log_file is
    // still null.
    if (settings.Log)
        open_log_file();
    begin_timer_period(run_mode);
    report_unreadable_book(settings.OwnBook_File);
    // Makes the switches the configured values even when no file follows. load_config_file commits
    // again after its own lines, which override the switches.
    settings_commit();
    // A configuration file named on the command line is wanted: without it
    // the run would not be the one asked for.
    if (settings.ConfigFilePath[0] && !load_config_file()) {
        // By now the hash table, and possibly a timer period and the log, are held and have to be
        // released.
        clean_up();
        return 1;
    }
    // Runs after the configuration file so that its values count. Loading that file marks the
    // parameters as dirty, and the mark is cleared once they have been set.
    eval_params_set();
    settings.eval_params_dirty = 0;
    // Needed even if no NN_File option was given, since until now only that option would have set
    // up a network.
    nn_setup();

    run_mode_of(run_mode);
    clean_up();
    return 0;
}
