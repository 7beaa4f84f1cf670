#include "engine_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine_setup.h"
#include "eval/eval_cache.h"
#include "eval/evaluate.h"
#include "eval/network.h"
#include "platform/sleep.h"
#include "search/iterate.h"
#include "search/search_control.h"
#include "search/time_control.h"
#include "search/threads.h"
#include "search/tt.h"

bool engine_search_init(int hash_mb)
{
    training_engine_init();
    search_control_init_defaults();
    if (!game_data && alloc_game_data() != 0)
        return false;
    search_control.threads = 1;
    search_control.hash_mb = hash_mb;
    if (!hash_init())
        return false;
    settings.SyzygyPath[0] = 0;
    settings.eval_noise = 0;
    settings.eval_params_dirty = 0;
    set_text_field(settings.NN_File, "embedded");
    nn_setup();
    engine_state.noise = 9999.0f;  // no progress lines
    // Rules that read the calibrated rate see an engine at full speed.
    search_control.calibration_nps = 1000000.0f;
    search_control.max_elo = 150.0f * 13.8155f + 1128.0f;
    engine_search_forget();
    return true;
}

void engine_search_forget()
{
    hash_clear();
    eval_cache_clear_all();
    // A new search block: no history tables or network sums carried over.
    free_thread_block(0);
}

Move engine_search(uint64_t nodes, float seconds, int* score)
{
    SearchControl& sc = search_control;
    sc.depth_limit = 66;
    sc.node_limit = nodes;
    // A fixed time per move; without one, so long that it never runs out
    // (and contempt, which comes with a clock, stays off).
    sc.level_moves = 1;
    sc.level_time = seconds > 0 ? seconds : 10000000.0f;
    search_prepare();
    if (seconds > 0) {
        // The clock is watched from outside the search, as the front end
        // does: the search runs in the master thread and this one checks.
        if (start_search_thread(SEARCH_RUNNING) != 0)
            return MOVE_NONE;
        while (!search_finished()) {
            sleep_ms(1);
            check_time();
        }
    } else {
        if (init_thread_data(0) != 0)
            return MOVE_NONE;
        sc.stop = 0;
        search_thread_main(0);
    }
    sc.state = SEARCH_IDLE;
    *score = sc.score;
    return sc.pv[1];
}

bool network_would_evaluate(const Position* pos)
{
    const uint8_t use = engine_state.Use_NN_eval;
    engine_state.Use_NN_eval = 1;
    const bool yes = eval_uses_network(pos) != 0;
    engine_state.Use_NN_eval = use;
    return yes;
}

// The table with the lines of a "params.txt" file applied, as the engine
// applies them at start-up; the built-in table stays in place.
static bool params_from_file(const char* path, std::vector<EvalParam>* out)
{
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "can't open %s\n", path);
        return false;
    }
    const std::vector<EvalParam> builtin(eval_params, eval_params + eval_param_count);
    char line[256], name[64];
    int mg, eg;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, " fset(\"%63[^\"]\", %d, %d)", name, &mg, &eg) == 3)
            fset(name, mg, eg);
    std::fclose(f);
    out->assign(eval_params, eval_params + eval_param_count);
    std::copy(builtin.begin(), builtin.end(), eval_params);
    return true;
}

bool engine_config_load(EngineConfig* c, const char* name)
{
    *c = EngineConfig{};
    c->params.assign(eval_params, eval_params + eval_param_count);
    if (std::strcmp(name, "hce") == 0)
        return true;
    if (std::strncmp(name, "hce:", 4) == 0)
        return params_from_file(name + 4, &c->params);
    // A block that a configuration holds must outlive the next load.
    static bool held = false;
    if (held)
        network.weights = nullptr;
    const uint32_t before = network.id;
    set_text_field(settings.NN_File, name);
    nn_setup();
    held = true;
    if (network.id == before) {
        std::fprintf(stderr, "can't load the network %s\n", name);
        return false;
    }
    c->use_network = 1;
    c->net = network;
    return true;
}

void engine_config_use(const EngineConfig* c)
{
    engine_state.Use_NN_eval = c->use_network;
    if (c->use_network)
        network = c->net;
    if (!std::equal(c->params.begin(), c->params.end(), eval_params, [](const EvalParam& a, const EvalParam& b) {
            return a.packed == b.packed && a.mg == b.mg && a.eg == b.eg;
        })) {
        std::copy(c->params.begin(), c->params.end(), eval_params);
        pawn_hash_clear_all();  // pawn scores hold piece-square values
    }
}
