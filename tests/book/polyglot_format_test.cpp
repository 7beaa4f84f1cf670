/*
 * Checks the Polyglot book format on two levels: the 16-byte entries as they are read, written and
 * sorted, and the translation between book moves and engine moves. One table of cases drives both
 * directions of the translation, so the two functions are held to be inverses of each other. The
 * last test extends that to the generated moves of several positions.
 */
#include <cstdlib>

#include "board/movegen.h"
#include "book/polyglot.h"
#include "book_test_util.h"

namespace {

TEST(BookEntryFile, ReadsBigEndianFieldsAndStopsAtAShortEntry)
{
    ScratchDir scratch;
    std::string path = scratch.path + "/entry.bin";
    // One full entry and three stray bytes: eight bytes of key, the move 0x031C, the weight 0x00E3
    // = 227 and four bytes of learn value.
    const unsigned char bytes[] = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C, 0x03, 0x1C, 0x00, 0xE3,
                                   0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC};
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);

    f = std::fopen(path.c_str(), "rb");
    BookEntry e;
    ASSERT_EQ(book_read_entry(f, &e), 0);
    EXPECT_EQ(e.key, START_KEY);
    EXPECT_EQ(e.move, pg_move(E2, E4));
    EXPECT_EQ(e.weight, 227);
    EXPECT_EQ(e.learn, 0x01020304u);
    EXPECT_EQ(book_read_entry(f, &e), 1); // three bytes left
    std::fclose(f);
}

TEST(BookEntryFile, WritesTheSameLayout)
{
    ScratchDir scratch;
    std::string path = scratch.path + "/entry.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    // The eight key bytes all differ, so a swapped pair would show.
    BookEntry e = {0x0123456789ABCDEFULL, pg_move(G1, F3), 0xBEEF, 7};
    ASSERT_EQ(book_write_entry(f, &e), 0);
    std::fclose(f);
    // The file is decoded by the test's own reader, so a mistake shared by the engine's reader and
    // writer cannot cancel out.
    std::vector<RawEntry> back = read_raw_book(path);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].key, e.key);
    EXPECT_EQ(back[0].move, e.move);
    EXPECT_EQ(back[0].weight, 0xBEEF);
}

TEST(BookEntryFile, OrderIsKeyThenHeavierFirstThenMove)
{
    // Equal weights are ordered too, so every sort gives one file.
    BookEntry v[] = {
        {0xF000000000000000ULL, 1, 5, 0}, {2, 2, 1, 0}, {2, 3, 900, 0}, {1, 4, 0, 0}, {0x8000000000000000ULL, 5, 7, 0},
        {2, 7, 1, 0}, {2, 6, 1, 0},
    };
    std::qsort(v, 7, sizeof(BookEntry), book_entry_compare);
    // Key 1 comes first (move 4). Among the entries with key 2 the weight 900 leads (move 3), then
    // the three of weight 1 follow by rising move: 2, 6, 7. The last two keys have their top bit
    // set and would come first in a signed comparison.
    const uint16_t order[] = {4, 3, 2, 6, 7, 5, 1}; // keys compared unsigned
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(v[i].move, order[i]) << i;
}

// The two codes must translate into each other on the position given by the FEN.
struct ConversionCase {
    const char* fen;
    uint16_t book_move;
    Move engine;
};

// Polyglot writes castling as the king moving onto its own rook (e1h1), the engine as the king's
// real target (e1g1) with a flag. The promotion digits 1 to 4 stand for knight, bishop, rook and
// queen. Two of the flags serve castling as well as promotion, so only the moving piece tells
// which is meant.
const ConversionCase conversion_cases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", pg_move(E1, H1), make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", pg_move(E1, A1), make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE)},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", pg_move(E8, H8), make_move_code(E8, G8, FLAG_Q_OR_KINGSIDE)},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", pg_move(E8, A8), make_move_code(E8, C8, FLAG_N_OR_QUEENSIDE)},
    // A rook on e1 going to h1 is a rook move, whatever the squares suggest.
    {"4k3/8/8/8/8/8/3K4/4R3 w - - 0 1", pg_move(E1, H1), make_move_code(E1, H1)},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", pg_move(A7, A8, 1), make_move_code(A7, A8, FLAG_N_OR_QUEENSIDE)},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", pg_move(A7, A8, 2), make_move_code(A7, A8, FLAG_B)},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", pg_move(A7, A8, 3), make_move_code(A7, A8, FLAG_R)},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", pg_move(A7, A8, 4), make_move_code(A7, A8, FLAG_Q_OR_KINGSIDE)},
    {START_FEN, pg_move(G1, F3), make_move_code(G1, F3)},
};

TEST(BookMoveConversion, ToEngine)
{
    for (const ConversionCase& c : conversion_cases) {
        // The position is part of the input: e1h1 is castling with a king on e1 and an ordinary
        // move with a rook there.
        Position* pos = game_position(c.fen);
        EXPECT_EQ(book_move_to_engine(pos, c.book_move), c.engine) << c.fen << " " << c.book_move;
    }
}

TEST(BookMoveConversion, FromEngine)
{
    for (const ConversionCase& c : conversion_cases) {
        Position* pos = game_position(c.fen);
        EXPECT_EQ(book_move_from_engine(pos, c.engine), c.book_move) << c.fen << " " << c.engine;
    }
}

// Every generated move of rich positions survives the way there and back, and
// no two moves of a position share a Polyglot code.
TEST(BookMoveConversion, RoundTripOverGeneratedMoves)
{
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    for (const char* fen : fens) {
        Position* pos = game_position(fen);
        MoveRecord list[MAX_MOVES_PER_PLY];
        std::vector<uint16_t> seen;
        // The generator returns the end of the part it filled, which bounds the loop without a
        // separate count.
        for (MoveRecord* r = list, *end = gen_moves_into(pos, list); r != end; r++) {
            uint16_t code = book_move_from_engine(pos, r->move);
            EXPECT_EQ(book_move_to_engine(pos, code), r->move) << fen;
            for (uint16_t other : seen)
                EXPECT_NE(other, code) << fen;
            seen.push_back(code);
        }
        // With an empty move list the loop above would pass without having checked anything.
        EXPECT_FALSE(seen.empty());
    }
}

} // namespace
