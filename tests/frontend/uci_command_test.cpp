// The UCI command interpreter called directly on the game block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "frontend/settings.h"
#include "frontend/uci.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/search_test_util.h"

namespace {

// The tests call the interpreter inside this process and read the results from the globals
// search_control and game_data. Since these outlive a test, SetUp puts back the defaults and the
// start position each time, and TearDown withdraws a request that a test left behind.
struct UciCommand : ::testing::Test {
    // The tables and the game block, once per process for every suite.
    static void SetUpTestSuite() { search_test_init(); }
    void SetUp() override
    {
        settings_init_defaults();
        engine_state_init_defaults();
        search_control_init_defaults();
        run("position startpos");
    }
    void TearDown() override { search_control.state = SEARCH_IDLE; }

    static void run(const std::string& text)
    {
        // uci_command takes a writable buffer, so the text is copied. The longest command of these
        // tests, 23 + 250 * 20 = 5023 characters, fits.
        char line[8192];
        std::strncpy(line, text.c_str(), sizeof line - 1);
        // strncpy writes no terminator when it has to cut the text.
        line[sizeof line - 1] = 0;
        uci_command(line);
        // Each "go" leaves a request that no control loop takes here.
        search_control.state = SEARCH_IDLE;
    }
    static std::string fen()
    {
        char out[FEN_BUFFER_SIZE];
        position_to_fen(&game_data->pos, out, 0);
        return out;
    }
    // Expected texts take the same way through parser and writer as the board, so both sides have
    // the same form even where a test leaves out the move counters.
    static std::string fen_of(const char* text)
    {
        Position p{};
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_EQ(position_from_fen(&p, text), 0) << text;
        char out[FEN_BUFFER_SIZE];
        position_to_fen(&p, out, 0);
        return out;
    }
};

} // namespace

// Moves are played up to the first word that is not a legal move, and the rest is dropped: after
// "e2e4 zz e7e5" only e2e4 stands and the history counts 1. Castling is understood both as the
// king's two-square step (e1g1) and as the king taking its own rook (e1h1), while e1f1 stays a
// plain king move. A promotion without a piece letter gives a queen.
TEST_F(UciCommand, PositionWithMoves)
{
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const char* after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";
    const char* after_e4_e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6";
    const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
    struct Case {
        const char* command;
        const char* fen;
        // Counts only moves played by the command; those that led to a given FEN are not in it.
        int history;
    } cases[] = {
        {"position startpos moves e2e4 e7e5", after_e4_e5, 2},
        {"position startpos moves  e2e4   e7e5  ", after_e4_e5, 2},
        {"position startpos moves e2e4 zz e7e5", after_e4, 1},
        {"position startpos moves e2e4 e7e5x", after_e4, 1},
        {"position startpos moves e2e5 e7e5", start, 0},
        {"position startpos moves e7e5", start, 0},
        {"position startpos moves", start, 0},
        {"position startpos moves i2i4", start, 0},
        {"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5", after_e4_e5, 1},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq -", 1},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq -", 1},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1f1", "r3k2r/8/8/8/8/8/8/R4K1R b kq -", 1},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1a1 e8g8", "r4rk1/8/8/8/8/8/8/2KR3R w - -", 2},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", castles, 0},
        // Chess960: king f1, rook g1; the king taking its rook castles king-side.
        {"position fen nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - moves f1g1",
         "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQRKN b kq -", 1},
        {"position fen 7k/P7/8/8/8/8/8/K7 w - - moves a7a8n", "N6k/8/8/8/8/8/8/K7 b - -", 1},
        {"position fen 7k/P7/8/8/8/8/8/K7 w - - moves a7a8", "Q6k/8/8/8/8/8/8/K7 b - -", 1},
    };
    for (const Case& c : cases) {
        // Starts each case from a different game, so that a command which did nothing cannot pass
        // by leaving the expected position in place.
        run("position startpos moves d2d4");
        run(c.command);
        EXPECT_EQ(fen(), fen_of(c.fen)) << c.command;
        EXPECT_EQ(game_data->history_count, c.history) << c.command;
        // The entry behind the last move must be empty. In the cases without a move this is entry
        // 0, where the d2d4 of the game before could otherwise remain.
        EXPECT_EQ(game_data->history[game_data->history_count].move, MOVE_NONE) << c.command;
    }
}

TEST_F(UciCommand, IncompletePositionCommandsChangeNothing)
{
    const char* commands[] = {
        "position", "position ", "position fen", "position fen ", "position fen moves e2e4",
        "position moves e2e4", "position xyz",
    };
    for (const char* c : commands) {
        // One move is played first, so both a reset to the start position and a cleared history
        // would be noticed.
        run("position startpos moves g1f3");
        std::string before = fen();
        run(c);
        EXPECT_EQ(fen(), before) << c;
        EXPECT_EQ(game_data->history_count, 1) << c;
    }
}

TEST_F(UciCommand, ALongGameLineStaysWithinTheHistory)
{
    std::string command = "position startpos moves";
    // Each round of four half-moves brings the knights home, 1000 half-moves in all. The start
    // position comes out only if the number played is a multiple of four.
    for (int i = 0; i < 250; i++)
        command += " g1f3 g8f6 f3g1 f6g8";
    run(command);
    EXPECT_EQ(fen(), fen_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
    EXPECT_LE(game_data->history_count, GAME_LINE_LIMIT + 1);
}

TEST_F(UciCommand, GoSetsClocksOfBothSidesAndTheMoversIncrement)
{
    // Black is to move after e2e4, so binc counts: 2000 ms become 2.0 seconds. With White to move
    // below, winc gives 1.0.
    run("position startpos moves e2e4");
    run("go wtime 60000 btime 55000 winc 1000 binc 2000");
    EXPECT_FLOAT_EQ(search_control.clock[WHITE], 60.0f);
    EXPECT_FLOAT_EQ(search_control.clock[BLACK], 55.0f);
    EXPECT_FLOAT_EQ(search_control.increment, 2.0f);
    EXPECT_EQ(search_control.level_moves, 0);
    run("position startpos");
    run("go wtime 60000 btime 55000 winc 1000 binc 2000");
    EXPECT_FLOAT_EQ(search_control.increment, 1.0f);
    // A negative clock becomes 0, and fractions of a millisecond are kept.
    run("go wtime -5 btime 1500.5");
    EXPECT_FLOAT_EQ(search_control.clock[WHITE], 0.0f);
    EXPECT_FLOAT_EQ(search_control.clock[BLACK], 1.5005f);
    EXPECT_FLOAT_EQ(search_control.increment, 0.0f) << "an increment is only what this go names";
    // A clock name without a value reads as 0 and does no harm.
    run("go wtime");
    EXPECT_FLOAT_EQ(search_control.clock[WHITE], 0.0f);
}

TEST_F(UciCommand, EveryGoStartsFromTheStartUpClocks)
{
    // Called while the defaults from SetUp are still untouched, since the checks below expect each
    // go to come back to them.
    uci_keep_switch_limits();
    SearchControl& sc = search_control;
    // A copy, because sc refers to the live block, whose level_time is changed by the commands
    // below.
    const float start_up = sc.level_time;
    run("go wtime 60000 btime 55000 winc 1000 binc 1000");
    run("go depth 3");
    run("go btime 1000");
    EXPECT_FLOAT_EQ(sc.clock[WHITE], start_up) << "a clock lasts one go";
    EXPECT_FLOAT_EQ(sc.clock[BLACK], 1.0f);
    // Each of these leaves other limits behind; the bare "go" after it must show none of them.
    for (const char* earlier : {"go movetime 20", "go infinite", "go nodes 500", "ucinewgame"}) {
        run(earlier);
        run("go");
        EXPECT_FLOAT_EQ(sc.clock[WHITE], start_up) << earlier;
        EXPECT_FLOAT_EQ(sc.clock[BLACK], start_up) << earlier;
        EXPECT_FLOAT_EQ(sc.increment, 0.0f) << earlier;
        EXPECT_EQ(sc.level_moves, 0) << earlier;
        EXPECT_EQ(sc.depth_limit, 66) << earlier;
        EXPECT_EQ(sc.node_limit, 0u) << earlier;
    }
}

TEST_F(UciCommand, GoLimitsAreClampedAndLastOneSearch)
{
    SearchControl& sc = search_control;
    run("go depth 200");
    // The depth is capped at 66, which is also the value that stands for no depth limit in the
    // checks below.
    EXPECT_EQ(sc.depth_limit, 66);
    EXPECT_EQ(sc.level_moves, 1);
    // A time so long that the clock cannot end the search before the depth does.
    EXPECT_FLOAT_EQ(sc.level_time, 10000000.0f);
    // A missing or unreadable number counts like 0, and anything below 1 is raised to 1.
    for (const char* depth : {"go depth -3", "go depth 0", "go depth", "go depth abc"}) {
        run(depth);
        EXPECT_EQ(sc.depth_limit, 1) << depth;
    }
    run("go depth 5");
    run("go wtime 1000 btime 1000");
    EXPECT_EQ(sc.depth_limit, 66) << "a depth limit lasts one search";
    EXPECT_EQ(sc.level_moves, 0);
    run("go nodes 5000");
    run("go wtime 1000 btime 1000");
    EXPECT_EQ(sc.node_limit, 0u) << "a node limit lasts one search";
    run("go infinite");
    EXPECT_EQ(sc.depth_limit, 66);
    EXPECT_EQ(sc.node_limit, 0u);
    EXPECT_FLOAT_EQ(sc.increment, 0.0f);
    run("go movestogo 0");
    // Zero moves to go is raised to 1.
    EXPECT_EQ(sc.moves_to_go, 1);
    EXPECT_EQ(sc.level_moves, 40);
    run("go movestogo 20 depth 4");
    EXPECT_EQ(sc.moves_to_go, 20);
    EXPECT_EQ(sc.level_moves, 1) << "depth turns a movestogo search into a fixed-limit one";
    EXPECT_EQ(sc.depth_limit, 4);
    run("go movetime 2500");
    EXPECT_FLOAT_EQ(sc.level_time, 2.5f);
    EXPECT_EQ(sc.level_moves, 1);
}

TEST_F(UciCommand, GoNodesVariesWithinFourPercent)
{
    // The bounds are 0.961 and 1.04 times the request: 2000 gives 1922 to 2080. For the saturated
    // 2147483647 the upper one is 2233382992, more than a signed 32-bit number holds, hence the
    // 64-bit type. Requests of 0 or less give exactly 1, without variation.
    struct Case {
        const char* command;
        uint64_t low, high;
    } cases[] = {
        {"go nodes 100000000", 96100000, 104000000},
        {"go nodes 2000", 1922, 2080},
        {"go nodes 0", 1, 1},
        {"go nodes -5", 1, 1},
        {"go nodes 99999999999", 2063731785, 2233382992}, // saturated to 2^31 - 1
    };
    for (const Case& c : cases) {
        // The limit varies from call to call, so one draw could lie within the bounds by chance.
        for (int i = 0; i < 50; i++) {
            run(c.command);
            EXPECT_GE(search_control.node_limit, c.low) << c.command;
            EXPECT_LE(search_control.node_limit, c.high) << c.command;
        }
    }
}

TEST_F(UciCommand, GoRequestsASearchOrAPonderSearch)
{
    // These go to uci_command directly, because run() sets the state back to idle before it could
    // be looked at. They are arrays, not literals, as the function takes a writable line.
    char go[] = "go", ponder[] = "go ponder wtime 1000", infinite[] = "go infinite";
    uci_command(go);
    EXPECT_EQ(search_control.state, SEARCH_GO);
    EXPECT_EQ(report_hold, 0);
    search_control.state = SEARCH_IDLE;
    uci_command(ponder);
    EXPECT_EQ(search_control.state, SEARCH_GO_PONDER);
    EXPECT_EQ(report_hold, HOLD_PONDER);
    search_control.state = SEARCH_IDLE;
    uci_command(infinite);
    EXPECT_EQ(search_control.state, SEARCH_GO);
    // Exactly this value: the hold of the ponder search before must be replaced, not added to.
    EXPECT_EQ(report_hold, HOLD_INFINITE);
}

TEST_F(UciCommand, UciNewGameResetsHistoryAndGeneration)
{
    run("position startpos moves e2e4 e7e5");
    // Any value but 0 will do, so that the reset can be seen.
    search_control.generation = 9;
    run("ucinewgame");
    SearchControl& sc = search_control;
    EXPECT_EQ(sc.generation, 0);
    EXPECT_EQ(game_data->history_count, 0);
    EXPECT_EQ(fen(), fen_of("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6")) << "the position stays";

}

TEST_F(UciCommand, NextWordStopsAtBlanksAndLineEnds)
{
    EXPECT_STREQ(next_word("   e2e4 e7e5"), "e2e4");
    EXPECT_STREQ(next_word("isready\r\n"), "isready");
    EXPECT_STREQ(next_word(""), "");
    std::string long_word(300, 'x');
    // Of the 300 characters 127 are returned; a longer word is cut, not refused.
    EXPECT_EQ(std::strlen(next_word(long_word.c_str())), 127u);
}
