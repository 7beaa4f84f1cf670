// Commands that change what a search reads (the position, the options) and
// arrive while it runs, through the real program: none is lost, and each
// takes effect, in its order, once the search has ended.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "launch.h"

namespace {

class HeldCommands : public LaunchTest {
protected:
    EngineProcess* start()
    {
        engine_ = std::make_unique<EngineProcess>(launch_args(GetParam(), {}), test_dir(), GetParam().program);
        // Past its start-up messages.
        engine_->send("isready");
        engine_->read_until("readyok");
        return engine_.get();
    }
    std::unique_ptr<EngineProcess> engine_;
};

// The lines of the engine's messages ("info string"), in order.
std::vector<std::string> messages(const std::vector<std::string>& lines)
{
    return lines_with(lines, "info string ");
}

// Starts a search that only "stop" (or "ponderhit") ends: every command
// sent after it arrives during the search.
void start_search(EngineProcess* e, const std::string& position, const std::string& go)
{
    e->send(position);
    e->send(go);
}

} // namespace

// Every option set during a search, by a running or a pondering one, is
// applied after its "bestmove" and before the next search, acknowledged
// there as at any other time; "isready" is answered at once meanwhile.
TEST_P(HeldCommands, OptionsSetDuringASearchApplyAfterIt)
{
    const std::string config = test_dir() + ".cfg";
    struct Option {
        std::string command;
        std::vector<std::string> replies; // its lines, in order
    };
    const std::vector<Option> options = {
        {"setoption name Threads value 3", {"info string Threads set to 3"}},
        {"setoption name Hash value 2", {"info string Hash set to 2", "info string allocated 2 Mbytes for hash table"}},
        {"setoption name Clear_Hash", {"info string Hash table cleared"}},
        {"setoption name MultiPV value 2", {"info string MultiPV set to 2"}},
        {"setoption name Contempt value 7", {"info string Contempt set to 7"}},
        {"setoption name SyzygyPath value /nonexistent/tables",
         {"info string SyzygyPath set to '/nonexistent/tables'", "info string found 0 tablebases"}},
        {"setoption name NN_File value embedded",
         {"info string NN_File set to 'embedded'", "info string using embedded network"}},
        {"setoption name ConfigFilePath value " + config,
         {"info string ConfigFilePath set to '" + config + "'", "info string loading parameters from " + config,
          "info string Selectivity set to 90"}},
    };
    struct Search {
        const char* go;
        const char* release;
    } searches[] = {{"go infinite", "stop"}, {"go ponder", "stop"}, {"go ponder", "ponderhit"}};
    for (const Search& s : searches) {
        EngineProcess* e = start();
        std::ofstream(e->directory() + "/" + config) << "Selectivity = 90\n";
        start_search(e, "position startpos", s.go);
        for (const Option& o : options)
            e->send(o.command);
        e->send("isready");
        std::vector<std::string> during = e->read_until("readyok");
        EXPECT_TRUE(messages(during).empty()) << s.go << ": " << messages(during)[0];
        e->send(s.release);
        if (std::string(s.release) == "ponderhit")
            e->send("stop"); // the search has no limit of its own
        e->read_until("bestmove ");
        e->send("isready");
        std::vector<std::string> after = e->read_until("readyok");
        std::vector<std::string> expected;
        for (const Option& o : options)
            expected.insert(expected.end(), o.replies.begin(), o.replies.end());
        EXPECT_EQ(messages(after), expected) << s.go << ", " << s.release;
        // The next search runs with them.
        e->send("go depth 2");
        std::vector<std::string> next = e->read_until("bestmove ");
        EXPECT_FALSE(lines_with(next, "info multipv 2 depth 2 ").empty()) << s.go;
        e->send("uci");
        std::vector<std::string> listing = e->read_until("uciok");
        EXPECT_EQ(lines_with(listing, "option name Threads type spin default 3 ").size(), 1u) << s.go;
        EXPECT_EQ(lines_with(listing, "option name Hash type spin default 2 ").size(), 1u) << s.go;
        e->send("quit");
        EXPECT_EQ(e->wait_exit(), 0) << s.go;
    }
}

// A "position" during a search waits for its end: the search's report is of
// the position it searched, and the next "go" (which ends a running search
// itself) searches the new one. In both positions, in Chess960 notation, only
// castling (the king taking its rook) mates, with the rook on h1 in the first
// and on g1 in the second.
TEST_P(HeldCommands, PositionDuringASearchAppliesAfterIt)
{
    const std::string first = "position fen 4rkr1/4p1p1/8/8/8/8/8/5K1R w K - 0 1";
    const std::string second = "position fen 4rkr1/4p1p1/8/8/8/8/8/5KR1 w K - 0 1";
    struct Case {
        const char* end; // what ends the first search
        bool reported;   // whether that search's "bestmove" is printed
    } cases[] = {{"stop", true}, {"go depth 3", false}, {"ucinewgame", false}};
    for (const Case& c : cases) {
        EngineProcess* e = start();
        e->send("setoption name UCI_Chess960 value true");
        start_search(e, first, "go infinite");
        e->send(second);
        e->send("isready");
        e->read_until("readyok");
        e->send(c.end);
        if (c.reported) {
            EXPECT_EQ(e->read_until("bestmove ").back(), "bestmove f1h1");
        }
        if (std::string(c.end) != "go depth 3")
            e->send("go depth 3");
        EXPECT_EQ(e->read_until("bestmove ").back(), "bestmove f1g1") << c.end;
        e->send("quit");
        EXPECT_EQ(e->wait_exit(), 0) << c.end;
    }
}

// The room for waiting commands is bounded: one that does not fit is
// refused with a message, and those that fit still apply.
TEST_P(HeldCommands, CommandsBeyondTheRoomAreRefusedAloud)
{
    EngineProcess* e = start();
    start_search(e, "position startpos", "go infinite");
    const std::string filler = "setoption name Unknown value " + std::string(60000, 'x');
    const int fillers = 8;
    for (int i = 0; i < fillers; i++)
        e->send(filler);
    e->send("isready");
    std::vector<std::string> during = e->read_until("readyok");
    std::vector<std::string> refused =
        lines_with(during, "info string no room to keep this command until the search ends, ignored: setoption");
    EXPECT_GE(refused.size(), 1u);
    EXPECT_LT(refused.size(), size_t(fillers));
    e->send("stop");
    e->read_until("bestmove ");
    // Once the search has ended its room is free again.
    start_search(e, "position startpos", "go infinite");
    for (int i = 0; i < 3; i++)
        e->send(filler);
    e->send("setoption name MultiPV value 3");
    e->send("stop");
    e->read_until("bestmove ");
    e->send("isready");
    std::vector<std::string> after = e->read_until("readyok");
    EXPECT_EQ(messages(after), std::vector<std::string>{"info string MultiPV set to 3"});
    e->send("quit");
    EXPECT_EQ(e->wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Launches, HeldCommands, ::testing::ValuesIn(all_launches()), launch_name);
