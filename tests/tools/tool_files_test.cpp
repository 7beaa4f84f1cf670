/*
 * Checks the helpers the tools rely on before they read or overwrite anything: a line reader with
 * a fixed buffer, a test for two paths leading to one file, and a test for boards that can be
 * searched. The reader goes through read_all, which gathers each line with its cut flag and
 * watches the bytes behind the buffer. The file tests work in a scratch folder, while the board
 * test uses the shared position in game_data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/fen.h"
#include "platform/files.h"
#include "tools/position_check.h"
#include "tools/tool_files.h"
#include "tools_test_util.h"

namespace {

struct ReadLine {
    std::string text;
    bool cut;
};

std::vector<ReadLine> read_all(const std::string& content, int size)
{
    write_file("lines.txt", content);
    // Binary mode keeps the CR bytes, so removing them is left to the reader under test.
    FILE* f = std::fopen("lines.txt", "rb");
    EXPECT_NE(f, nullptr);
    std::vector<ReadLine> out;
    // Eight extra bytes of '#' lie behind the size the reader is told, so a write one past the end
    // changes buffer[size].
    std::vector<char> buffer(size_t(size) + 8, '#');
    // The flag is not reset between calls, so the reader has to clear it itself: "xy" after a cut
    // line must come back with false.
    bool cut = false;
    // A length of 0 is an empty line; only a negative value ends the file.
    for (int len; (len = read_whole_line(f, buffer.data(), size, &cut)) >= 0;) {
        EXPECT_EQ(len, int(std::string(buffer.data()).size()));
        EXPECT_EQ(buffer[size_t(size)], '#') << "written past the buffer";
        out.push_back({buffer.data(), cut});
    }
    std::fclose(f);
    return out;
}

} // namespace

class ToolFiles : public ScratchDir {};

TEST_F(ToolFiles, WholeLinesCutToTheBuffer)
{
    struct Case {
        const char* what;
        std::string content;
        std::vector<ReadLine> lines;
    } cases[] = {
        {"line ends", "a\nbc\r\n\nd", {{"a", false}, {"bc", false}, {"", false}, {"d", false}}},
        {"long line cut, its tail is no line", "0123456789abc\nxy\n", {{"012345678", true}, {"xy", false}}},
        {"a full line with its CR is not cut", "012345678\r\n", {{"012345678", false}}},
        {"a cut line loses its CR too", "0123456789\r\n", {{"012345678", true}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        // A size of 10 holds nine characters and the terminator, so "0123456789abc" comes back as
        // "012345678".
        std::vector<ReadLine> got = read_all(c.content, 10);
        // An ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.what;
            EXPECT_EQ(got[i].cut, c.lines[i].cut) << c.what;
        }
    }
}

TEST_F(ToolFiles, SameFileByIdentityNotName)
{
    write_file("a.epd", "x");
    write_file("b.epd", "x");
    std::filesystem::create_directory("sub");
    // A hard link gives one file two names in different folders, which no comparison of paths
    // could detect.
    std::filesystem::create_hard_link("a.epd", "sub/link.epd");
    EXPECT_TRUE(same_file("a.epd", "./a.epd"));
    EXPECT_TRUE(same_file("a.epd", "sub/../a.epd"));
    EXPECT_TRUE(same_file("a.epd", (dir / "a.epd").string().c_str()));
    EXPECT_TRUE(same_file("sub/link.epd", "a.epd"));
    EXPECT_FALSE(same_file("a.epd", "b.epd"));
    EXPECT_FALSE(same_file("a.epd", "missing.epd"));
    // A missing file is not even the same as itself, so an output that does not exist yet cannot
    // be taken for the input.
    EXPECT_FALSE(same_file("missing.epd", "missing.epd"));
}

TEST(PositionCheck, BoardsThatCanBeSearched)
{
    // A plain TEST has no ScratchDir set-up, so the board tables are initialised here.
    tools_test_init();
    struct Case {
        const char* fen;
        int valid;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
        {"4k3/8/8/8/8/8/8/R3K2r w - -", 1},  // the side to move may be in check
        {"4k3/8/8/8/8/8/8/R3K2r b - -", 0},  // the side not to move may not
        {"4k3/8/8/8/8/8/8/8 w - -", 0},      // no white king
        {"8/8/8/8/8/8/8/4K3 b - -", 0},      // no black king
        {"P3k3/8/8/8/8/8/8/4K3 w - -", 0},   // pawn on the last rank
        {"4k3/8/8/8/8/8/8/p3K3 b - -", 0},   // pawn on the first rank
        {"4k3/P7/8/8/8/8/p7/4K3 w - -", 1},
    };
    for (const Case& c : cases) {
        Position* pos = &game_data->pos;
        // Impossible boards still parse with result 0; finding them out is left to
        // position_is_valid.
        ASSERT_EQ(position_from_fen(pos, c.fen), 0) << c.fen;
        EXPECT_EQ(position_is_valid(pos), c.valid) << c.fen;
    }
}
