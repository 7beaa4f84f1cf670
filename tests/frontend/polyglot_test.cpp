// A real client: Debian's polyglot adapter drives two engines in one game
// over its xboard side, as a chess interface would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "engine_process.h"
#include "launch.h"

namespace {

const char polyglot_path[] = "/usr/games/polyglot";
constexpr int PLY_CAP = 600; // far beyond any game that the clocks below allow to be drawn out

bool is_result(const std::string& line)
{
    return line.rfind("1-0", 0) == 0 || line.rfind("0-1", 0) == 0 || line.rfind("1/2-1/2", 0) == 0;
}

// The next "move" of this side, or "" when the side announced the result.
std::string next_move(EngineProcess& side, std::string* result)
{
    std::string line;
    while (side.read_line(&line)) {
        if (line.rfind("move ", 0) == 0)
            return line.substr(5);
        if (is_result(line)) {
            *result = line;
            return "";
        }
    }
    ADD_FAILURE() << "the adapter ended without a move or a result";
    return "";
}

} // namespace

class Polyglot : public ::testing::TestWithParam<Launch> {};

// The adapter plays through the engine as this build runs it and, from the
// Linux build, through the Windows program under the emulator.
TEST_P(Polyglot, EngineCompletesAGameAgainstItself)
{
#ifdef ORMICK_UNDER_EMULATOR
    GTEST_SKIP() << "a Linux program started from a Windows one under the emulator does not get its "
                    "standard handles; the Linux build's test plays the game against the Windows program";
#endif
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    if (access(polyglot_path, X_OK) != 0)
        GTEST_SKIP() << "polyglot is not installed";
    std::string dir = std::string(::testing::TempDir()) + test_dir();
    std::unique_ptr<EngineProcess> sides[2];
    for (int s = 0; s < 2; s++) {
        sides[s] = std::make_unique<EngineProcess>(
            std::vector<std::string>{"-noini", "-ec", launch_command(GetParam()), "-ed", dir}, test_dir(), polyglot_path);
        EngineProcess& e = *sides[s];
        e.send("xboard");
        e.send("protover 2");
        e.read_until("feature done=1");
        e.send("new");
        e.send("level 0 1 0");
    }
    // Clocks of 0.2 s a side on every move: a few milliseconds a move.
    sides[0]->send("time 20");
    sides[0]->send("otim 20");
    sides[0]->send("go");
    std::string result;
    int plies = 0;
    for (int turn = 0; plies < PLY_CAP; turn ^= 1) {
        std::string move = next_move(*sides[turn], &result);
        if (move.empty())
            break;
        plies++;
        EngineProcess& other = *sides[turn ^ 1];
        other.send("time 20");
        other.send("otim 20");
        other.send("usermove " + move);
    }
    EXPECT_TRUE(is_result(result)) << "after " << plies << " plies: " << result;
    EXPECT_GT(plies, 0);
    for (auto& side : sides) {
        side->send("quit");
        EXPECT_EQ(side->wait_exit(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, Polyglot, ::testing::ValuesIn(all_launches()), launch_name);
