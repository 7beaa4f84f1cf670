/*
 * Checks the book's position key against known values, reached once by playing moves and once by
 * reading a FEN. Single parts of the key are then isolated by xoring the keys of two positions
 * that differ in one respect. The last test compares the whole random table with a data file.
 */
#include <cstdlib>
#include <fstream>

#include "book/polyglot.h"
#include "book_test_util.h"

namespace {

// The published key vectors of the format, each reached by plain moves from
// the start position.
struct KeyCase {
    const char* name;
    std::vector<std::pair<int, int>> moves;
    uint64_t key;
};

// The cases grow move by move, so the first one to fail points at the cause: the en passant
// square, White's castling rights or Black's.
const KeyCase key_cases[] = {
    {"start", {}, 0x463B96181691FC9CULL},
    {"e4 (en passant square, no taker)", {{E2, E4}}, 0x823C9B50FD114196ULL},
    {"e4 d5", {{E2, E4}, {D7, D5}}, 0x0756B94461C50FB0ULL},
    {"e4 d5 e5", {{E2, E4}, {D7, D5}, {E4, E5}}, 0x662FAFB965DB29D4ULL},
    {"e4 d5 e5 f5 (white can take en passant)", {{E2, E4}, {D7, D5}, {E4, E5}, {F7, F5}}, 0x22A48B5A8E47FF78ULL},
    {"... Ke2 (white castling lost)", {{E2, E4}, {D7, D5}, {E4, E5}, {F7, F5}, {E1, E2}}, 0x652A607CA3F242C1ULL},
    {"... Ke2 Kf7 (all castling lost)",
     {{E2, E4}, {D7, D5}, {E4, E5}, {F7, F5}, {E1, E2}, {E8, F7}},
     0x00FDD303C946BDD9ULL},
    {"a4 b5 h4 b4 c4 (black can take en passant)",
     {{A2, A4}, {B7, B5}, {H2, H4}, {B5, B4}, {C2, C4}},
     0x3C8123EA7B067637ULL},
    {"... bxc3 Ra3", {{A2, A4}, {B7, B5}, {H2, H4}, {B5, B4}, {C2, C4}, {B4, C3}, {A1, A3}}, 0x5C3F9B829B279560ULL},
};

TEST(PolyglotKey, PublishedVectorsAfterMoves)
{
    for (const KeyCase& c : key_cases) {
        // Set up anew for each case, because the moves are played on the shared position.
        Position* pos = game_position(START_FEN);
        // The en passant capture b4c3 is passed as a plain move too, and its key matches only if
        // the pawn on c4 has gone.
        for (auto [from, to] : c.moves)
            make_move(pos, make_move_code(from, to));
        EXPECT_EQ(book_polyglot_key(pos), c.key) << c.name;
    }
}

// These keys also occur in key_cases, so reading a FEN and playing the moves must lead to the same
// result.
TEST(PolyglotKey, SameKeyFromFen)
{
    struct {
        const char* fen;
        uint64_t key;
    } cases[] = {
        // An en-passant square in the FEN counts only with a pawn ready to take.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652A607CA3F242C1ULL},
        {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3C8123EA7B067637ULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(book_polyglot_key(game_position(c.fen)), c.key) << c.fen;
}

TEST(PolyglotKey, CastlingRightsAndSideEachHaveTheirKey)
{
    // The base has no castling rights and White to move. Xoring with it cancels the pieces,
    // leaving just the key of the added right.
    uint64_t none = book_polyglot_key(game_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"));
    struct {
        const char* rights;
        // The first 12 x 64 = 768 numbers belong to pieces on squares, so the castling keys start
        // at 768.
        int index;
    } cases[] = {{"K", 768}, {"Q", 769}, {"k", 770}, {"q", 771}};
    for (const auto& c : cases) {
        std::string fen = std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ") + c.rights + " - 0 1";
        EXPECT_EQ(book_polyglot_key(game_position(fen.c_str())) ^ none, Random64[c.index]) << c.rights;
    }
    uint64_t black = book_polyglot_key(game_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1"));
    // Polyglot mixes the turn key in when White is to move; the xor of both sides gives that key
    // whichever side has it.
    EXPECT_EQ(black ^ none, Random64[780]);
}

// The table in the source must be the published one, value for value.
TEST(PolyglotKey, TableMatchesPublishedList)
{
    std::ifstream in(testdata_path("polyglot-random64.txt"));
    ASSERT_TRUE(in) << "test data missing";
    std::string line;
    int index = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Tested before the table is read, so a list that is too long stops here instead of
        // indexing past the end.
        ASSERT_LT(index, POLYGLOT_KEY_COUNT);
        EXPECT_EQ(Random64[index], std::strtoull(line.c_str(), nullptr, 16)) << "index " << index;
        index++;
    }
    // Catches a list that is too short, which the loop alone would accept.
    EXPECT_EQ(index, POLYGLOT_KEY_COUNT);
}

} // namespace
