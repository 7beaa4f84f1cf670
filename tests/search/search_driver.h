// A search test fixture: the game position from a FEN and moves, limits
// written directly, and whole searches run as the engine runs them, either in
// the calling thread (init_thread_data(0), then the thread's main routine, as
// the start-up calibration does) or through a real master thread and helpers.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "eval/eval_params.h"
#include "eval/hce.h"
#include "eval/network.h"
#include "frontend/settings.h"
#include "platform/sleep.h"
#include "search/iterate.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "search_test_util.h"

// What a search published, read after it ended.
struct SearchOutcome {
    Move best = MOVE_NONE;
    Move ponder = MOVE_NONE;
    int score = 0;
    int depth = 0;         // depth of the published result
    int completed = 0;     // last depth the master completed
    uint64_t nodes = 0;    // all threads
    std::vector<Move> pv;
};

class SearchDriver : public testing::Test {
protected:
    // use_network 0: the hand-crafted evaluation everywhere.
    static void prepare_engine(int use_network)
    {
        search_test_init();
        static bool ready = false;
        search_control.hash_mb = 16;
        if (!ready) {
            ready = true;
            testing::internal::CaptureStdout();
            hash_init();
            eval_params_set();
            kpk_bitbase_init();
            set_text_field(settings.NN_File, "embedded");
            nn_setup();
            testing::internal::GetCapturedStdout();
        }
        settings.eval_params_dirty = 0;
        settings.eval_noise = 0;
        engine_state.Use_NN_eval = uint8_t(use_network);
        engine_state.noise = 9999.0f; // no PV lines
        // A fixed time so long that contempt stays off and no clock runs out.
        search_control.level_moves = 1;
        search_control.level_time = 10000000.0f;
        // A calibrated rate, so that the rules reading it see an unthrottled engine.
        search_control.calibration_nps = 1000000.0f;
        search_control.max_elo = 150.0f * 13.8155f + 1128.0f;
        search_control.threads = 1;
        hash_clear();
    }

    void SetUp() override { prepare_engine(0); }

    static void set_position(const char* fen, std::initializer_list<const char*> moves = {})
    {
        Position* pos = game_position(fen);
        for (const char* text : moves) {
            Move m = parse_uci_move(pos, text);
            ASSERT_NE(m, MOVE_NONE) << text;
            make_game_move(pos, m);
        }
    }

    static void limit_depth(int depth)
    {
        search_control.depth_limit = int8_t(depth);
        search_control.node_limit = 0;
    }

    static void limit_nodes(uint64_t nodes)
    {
        search_control.depth_limit = 66;
        search_control.node_limit = nodes;
    }

    // One thread, in this thread, through the master's own routine.
    static SearchOutcome search_here()
    {
        // The engine's master starts every search on a new block: no history
        // tables or network sums carried over.
        free_thread_block(0);
        search_prepare();
        EXPECT_EQ(init_thread_data(0), 0);
        search_control.stop = 0;
        search_thread_main(0);
        sum_thread_counters();
        return outcome();
    }

    // A real search: the master thread and threads - 1 helpers, waited for as
    // the batch modes wait.
    static SearchOutcome search_threads(int threads, uint8_t mode = SEARCH_BATCH)
    {
        search_control.threads = uint8_t(threads);
        search_prepare();
        EXPECT_EQ(start_search_thread(mode), 0);
        wait_for_end();
        SearchOutcome out = outcome();
        search_control.state = SEARCH_IDLE;
        return out;
    }

    static void wait_for_end()
    {
        while (!search_finished())
            sleep_ms(1);
    }

    static SearchOutcome outcome()
    {
        const SearchControl& sc = search_control;
        SearchOutcome out;
        out.best = sc.pv[1];
        out.ponder = out.best ? sc.pv[2] : MOVE_NONE;
        out.score = sc.score;
        out.depth = sc.result_depth;
        out.completed = sc.completed_depth;
        out.nodes = sc.totals[0];
        for (int i = 1; i < SEARCH_STACK_SIZE && sc.pv[i] != MOVE_NONE; i++)
            out.pv.push_back(sc.pv[i]);
        return out;
    }

    // UCI text of a move of the game position's side to move.
    static std::string uci(Move m)
    {
        char text[MOVE_TEXT_SIZE];
        int uci_mode = engine_state.uci_mode;
        engine_state.uci_mode = 1;
        move_to_coord(&game_data->pos, game_data->pos.side_to_move, m, text);
        engine_state.uci_mode = uint16_t(uci_mode);
        return text;
    }
};
