/*
 * Checks the conversion between moves and text in both directions: coordinate and algebraic forms
 * going out, typed moves and protocol moves coming in. Spelling depends on the global
 * engine_state, so the fixture sets the two options it uses before each test and puts the old
 * state back afterwards. parse_move_text takes no position and reads against the game set up last
 * by game_position, whereas parse_uci_move is handed one. The last test ties the sides together by
 * trying a wide range of texts on the positions of a shared file and comparing the result with the
 * legal moves.
 */
#include <fstream>
#include <set>

#include "board/movetext.h"
#include "board_test_util.h"
#include "frontend/settings.h"

namespace {

// The whole engine_state is saved and restored, so tests may change options freely without
// affecting those that run after them.
class MoveTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
    void SetUp() override
    {
        saved = engine_state;
        engine_state.uci_mode = 1;
        engine_state.UCI_Chess960 = 0;
    }
    void TearDown() override { engine_state = saved; }
    EngineState saved;
};

// The fields follow the output order of move_to_text_forms. For castling the last two are used
// differently: by_file holds the capital-letter form and by_rank the other coordinate spelling.
struct Forms {
    std::string coord, san, by_file, by_rank;
};

Forms forms_of(Position* pos, Move m)
{
    char c[MOVE_TEXT_SIZE], s[MOVE_TEXT_SIZE], f[MOVE_TEXT_SIZE], r[MOVE_TEXT_SIZE];
    move_to_text_forms(pos, m, c, s, f, r);
    // Copies the texts into strings, so the result outlives the local buffers.
    return {c, s, f, r};
}

std::string coord_text(Position* pos, Move m)
{
    char out[MOVE_TEXT_SIZE];
    move_to_coord(pos, pos->side_to_move, m, out);
    return out;
}

// parse_move_text on the game position; MOVE_NONE when refused.
Move parsed(const char* text)
{
    // m has no value until the parser succeeds, so it is read only in that case.
    Move m;
    return parse_move_text(text, &m) ? m : MOVE_NONE;
}

TEST_F(MoveTextTest, CoordinateText)
{
    Position* pos = game_position("4k3/4P3/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(coord_text(pos, MOVE_NONE), "null");
    // In protocol mode the promotion letter is small and follows directly; otherwise it is a
    // capital after an equals sign.
    Move under = make_move_code(E7, E8, FLAG_N_OR_QUEENSIDE);
    EXPECT_EQ(coord_text(pos, under), "e7e8n");
    EXPECT_EQ(coord_text(pos, make_move_code(E7, E8, FLAG_R)), "e7e8r");
    engine_state.uci_mode = 0;
    EXPECT_EQ(coord_text(pos, under), "e7e8=N");
    EXPECT_EQ(coord_text(pos, make_move_code(E7, E8, FLAG_B)), "e7e8=B");
    Move castle = make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE);
    EXPECT_EQ(coord_text(pos, castle), "e1g1");
    // Castling is then spelled as the king going to its own rook, h1 instead of g1.
    engine_state.UCI_Chess960 = 1;
    EXPECT_EQ(coord_text(pos, castle), "e1h1");
}

TEST_F(MoveTextTest, TextForms)
{
    // Disambiguation in san uses the file if that is enough, else the rank, else both. Rooks on a1
    // and a3 share the file, giving R1a2; the queen on a1 shares its file with a3 and its rank
    // with c1, giving Qa1b2. by_file and by_rank add their letter or digit whether or not it is
    // needed. Plain pawn pushes leave them empty, and a check sign is appended even to an empty
    // form, which explains the lone plus. Promotions keep the equals sign here although uci_mode
    // is 1.
    struct Case {
        const char* fen;
        Move move;
        Forms forms;
    } cases[] = {
        {"4k3/8/p7/8/8/8/4B3/4K3 w - - 0 1", make_move_code(E2, A6), {"e2a6", "Bxa6", "Bexa6", "B2xa6"}},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", make_move_code(B1, D2), {"b1d2", "Nbd2", "Nbd2", "N1d2"}},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", make_move_code(B1, D2), {"b1d2", "Nbd2", "Nbd2", "N1d2"}},
        {"4k3/8/8/8/8/R7/8/R3K3 w - - 0 1", make_move_code(A1, A2), {"a1a2", "R1a2", "Raa2", "R1a2"}},
        {"4k3/8/4p3/3P4/8/8/8/4K3 w - - 0 1", make_move_code(D5, E6), {"d5e6", "dxe6", "de", ""}},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", make_move_code(E4, E5), {"e4e5", "e5", "", ""}},
        {"3nk3/4P3/8/8/8/8/8/4K3 w - - 0 1", make_move_code(E7, D8, FLAG_Q_OR_KINGSIDE), {"e7d8=Q+", "exd8=Q+", "ed=Q+", "+"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE), {"e1g1", "o-o", "O-O", "e1h1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE), {"e1c1", "o-o-o", "O-O-O", "e1a1"}},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", make_move_code(A1, A8), {"a1a8+", "Ra8+", "Raa8+", "R1a8+"}},
        // The other knight is pinned: no disambiguation among legal moves.
        {"5r1k/8/8/8/8/5N2/8/1N3K2 w - - 0 1", make_move_code(B1, D2), {"b1d2", "Nd2", "Nbd2", "N1d2"}},
        // Queens on a1, a3 and c1 all reach b2... by file, rank and square.
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", make_move_code(A1, B2), {"a1b2", "Qa1b2", "Qab2", "Q1b2"}},
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        Forms f = forms_of(pos, c.move);
        EXPECT_EQ(f.coord, c.forms.coord) << c.fen;
        EXPECT_EQ(f.san, c.forms.san) << c.fen;
        EXPECT_EQ(f.by_file, c.forms.by_file) << c.fen;
        EXPECT_EQ(f.by_rank, c.forms.by_rank) << c.fen;
    }
    // The two coordinate spellings of castling change places, so the rook-square form is now the
    // main one.
    engine_state.UCI_Chess960 = 1;
    Position* pos = game_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Forms f = forms_of(pos, make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE));
    EXPECT_EQ(f.coord, "e1a1");
    EXPECT_EQ(f.by_rank, "e1c1");
}

TEST_F(MoveTextTest, ParseTypedMoves)
{
    engine_state.uci_mode = 0;
    // The typed reader is lenient: check, mate and comment signs are ignored, x and = may be left
    // out, castling may use O, o or 0, and a pawn capture may give just two files, as in ab. It is
    // strict about the piece letter, so nf3 is refused, and about legality. Nd2 is accepted in the
    // row with the rook on f8 because that rook pins the f3 knight to its king, leaving one legal
    // reading.
    struct Case {
        const char* fen;
        const char* text;
        Move expected; // MOVE_NONE: refused
    } cases[] = {
        {START_FEN, "Nf3", make_move_code(G1, F3)},
        {START_FEN, "g1f3", make_move_code(G1, F3)},
        {START_FEN, "nf3", MOVE_NONE},
        {START_FEN, "", MOVE_NONE},
        {START_FEN, "+", MOVE_NONE},
        {START_FEN, "e4!?", make_move_code(E2, E4)},
        {START_FEN, "e5", MOVE_NONE},
        {START_FEN, "Nbd2aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", MOVE_NONE},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", make_move_code(B1, D2)},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N1d2", make_move_code(B1, D2)},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", make_move_code(B1, D2)},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2+", make_move_code(F3, D2)},
        {"5r1k/8/8/8/8/5N2/8/1N3K2 w - - 0 1", "Nd2", make_move_code(B1, D2)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE)},
        {"4k3/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", MOVE_NONE}, // e8 is taken by the king
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", make_move_code(E7, E8, FLAG_Q_OR_KINGSIDE)},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8Q", make_move_code(E7, E8, FLAG_Q_OR_KINGSIDE)},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=n", make_move_code(E7, E8, FLAG_N_OR_QUEENSIDE)},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8=R", make_move_code(E7, E8, FLAG_R)},
        {"4k3/8/8/1n6/P7/8/8/4K3 w - - 0 1", "ab", make_move_code(A4, B5)},
        {"4k3/8/8/1n6/P7/8/8/4K3 w - - 0 1", "axb5", make_move_code(A4, B5)},
        {"7k/8/6K1/8/8/8/8/7Q w - - 0 1", "Qh7#", make_move_code(H1, H7)},
        {"7k/8/6K1/8/8/8/8/2n4Q w - - 0 1", "Qxc1", make_move_code(H1, C1)},
        {"7k/8/6K1/8/8/8/8/2n4Q w - - 0 1", "Qc1", make_move_code(H1, C1)},
        {"4k3/8/8/8/8/8/4B3/4K2r w - - 0 1", "Kf2", make_move_code(E1, F2)},
        {"4k3/8/8/8/8/8/4B3/4K2r w - - 0 1", "Kd1", MOVE_NONE}, // attacked by the rook
    };
    for (const Case& c : cases) {
        // Called for its effect: this makes the position the one that parse_move_text reads
        // against.
        game_position(c.fen);
        EXPECT_EQ(parsed(c.text), c.expected) << c.fen << " '" << c.text << "'";
    }
}

TEST_F(MoveTextTest, AmbiguousMoveIsReported)
{
    game_position("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    // Capturing must begin before the parse and end before the assertions, so that printed holds
    // the parser's message and nothing else.
    testing::internal::CaptureStdout();
    Move m;
    // Both knights can legally go to d2. The parser must not pick one; it reports the text and
    // returns 0.
    int found = parse_move_text("Nd2", &m);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, 0);
    EXPECT_EQ(printed, "ambiguous move\n");
}

TEST_F(MoveTextTest, BoardPrint)
{
    Position* pos = game_position(START_FEN);
    testing::internal::CaptureStdout();
    print_board(pos);
    std::string printed = testing::internal::GetCapturedStdout();
    // Black pawns are shown as o and white ones as P. Empty squares show minus when light and plus
    // when dark, so a1 on an empty board is a plus. The side to move follows the board.
    EXPECT_EQ(printed,
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0\n"
        "  r n b q k b n r\n"
        "  o o o o o o o o\n"
        "  - + - + - + - +\n"
        "  + - + - + - + -\n"
        "  - + - + - + - +\n"
        "  + - + - + - + -\n"
        "  P P P P P P P P\n"
        "  R N B Q K B N R\n"
        "white\n\n");
    pos = game_position("8/8/8/8/8/8/8/8 b - - 0 1");
    testing::internal::CaptureStdout();
    print_board(pos);
    printed = testing::internal::GetCapturedStdout();
    // Looks just for the last rank and the side line, which is enough to show the square pattern
    // at a1 and the word for Black.
    EXPECT_NE(printed.find("  + - + - + - + -\nblack\n"), std::string::npos);
}

TEST_F(MoveTextTest, UciMoves)
{
    // The protocol reader wants the exact text: no trailing space, a promotion letter when a pawn
    // promotes and none otherwise. With the Chess960 option off both castling spellings are taken.
    // With it on the king must go to its rook's square, so e1g1 is refused, and b1c1 means the
    // plain king step while b1a1 castles.
    struct Case {
        const char* fen;
        int chess960;
        const char* text;
        Move expected;
    } cases[] = {
        {START_FEN, 0, "e2e4", make_move_code(E2, E4)},
        {START_FEN, 0, "e2e5", MOVE_NONE},
        {START_FEN, 0, "e2e4q", MOVE_NONE},
        {START_FEN, 0, "e2", MOVE_NONE},
        {START_FEN, 0, "e2e4 ", MOVE_NONE},
        {START_FEN, 0, "i2e4", MOVE_NONE},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", 0, "e7e8n", make_move_code(E7, E8, FLAG_N_OR_QUEENSIDE)},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", 0, "e7e8", MOVE_NONE},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "e1g1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "e1a1", make_move_code(E1, C1, FLAG_N_OR_QUEENSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1h1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, "e1g1", MOVE_NONE},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", 1, "b1c1", make_move_code(B1, C1)},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", 1, "b1a1", make_move_code(B1, C1, FLAG_N_OR_QUEENSIDE)},
        {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", 1, "b1h1", make_move_code(B1, G1, FLAG_Q_OR_KINGSIDE)},
        {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", 1, "d1b1", MOVE_NONE}, // castling through the shield
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 0, "e1f1", MOVE_NONE},
    };
    for (const Case& c : cases) {
        // Set afresh for each row, because the value from the previous row would otherwise carry
        // over.
        engine_state.UCI_Chess960 = uint8_t(c.chess960);
        Position* pos = game_position(c.fen);
        EXPECT_EQ(parse_uci_move(pos, c.text), c.expected) << c.fen << " '" << c.text << "'";
    }
}

// Every legal move's coordinate text reads back as that move, in both readers,
// and no other text of a man of the side to move is accepted.
TEST_F(MoveTextTest, CoordinateTextsMatchTheLegalMoves)
{
    // If the file cannot be opened the loop does not run at all, and the count of 40 at the end
    // turns that into a failure.
    std::ifstream in(std::string(ORMICK_ROOT) + "/../shared/testdata/perft.epd");
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        // The FEN is the text before the first semicolon; a line without one is taken whole.
        std::string fen = line.substr(0, line.find(';'));
        if (fen.empty())
            continue;
        // The offset 3 skips the space, the side letter and the next space: from " w KQkq - 0 1"
        // it leaves "KQkq - 0 1", which the next line cuts at the space.
        std::string castling = fen.substr(fen.find(' ') + 3);
        castling = castling.substr(0, castling.find(' '));
        // Any letter outside KQkq, as in HFhf, marks a Chess960 position, and the option must
        // match because it decides which castling texts are accepted.
        engine_state.UCI_Chess960 = castling.find_first_not_of("KQkq-") != std::string::npos;
        Position* pos = game_position(fen.c_str());
        std::set<Move> legal;
        for (Move m : legal_moves(pos))
            legal.insert(m);
        std::set<Move> accepted, accepted_uci;
        // Index 0 or 8 holds the men of the side to move as one bit set. pop_lsb takes a square
        // off per turn, so the loop ends when the set is empty.
        for (uint64_t men = pos->pieces[8 * pos->side_to_move]; men;) {
            int from = pop_lsb(&men);
            for (int to = 0; to < 64; to++) {
                // 64 targets with 5 endings make 320 texts per man, including ones that no legal
                // move could have.
                for (const char* suffix : {"", "q", "n", "b", "r"}) {
                    std::string text = std::string(1, char('a' + square_file(from))) + char('1' + square_rank(from))
                        + char('a' + square_file(to)) + char('1' + square_rank(to)) + suffix;
                    Move m;
                    if (parse_move_text(text.c_str(), &m))
                        accepted.insert(m);
                    // Relies on a refused text giving a move that converts to false.
                    if (Move u = parse_uci_move(pos, text.c_str()))
                        accepted_uci.insert(u);
                }
            }
        }
        // Equality works both ways: a legal move that cannot be typed and an illegal one that gets
        // through both fail. Two spellings of the same castling collapse into one entry of the
        // set.
        EXPECT_EQ(accepted, legal) << fen;
        EXPECT_EQ(accepted_uci, legal) << fen;
        for (Move m : legal) {
            EXPECT_EQ(parse_uci_move(pos, coord_text(pos, m).c_str()), m) << fen << " " << coord_text(pos, m);
            Forms f = forms_of(pos, m);
            Move back;
            std::string san = f.san;
            // Must stop the test on failure, since back would hold no value to compare.
            ASSERT_TRUE(parse_move_text(san.c_str(), &back)) << fen << " " << san;
            EXPECT_EQ(back, m) << fen << " " << san;
        }
        positions++;
    }
    EXPECT_EQ(positions, 40);
}

} // namespace
