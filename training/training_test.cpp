// The training tools: the data file format, the gradient of the trainer's
// loss against finite differences, the trainer's forward pass against the
// engine's network evaluation, and short training runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "engine_setup.h"
#include "eval/nn_eval.h"
#include "positions.h"
#include "match_stats.h"
#include "pst_model.h"
#include "selfplay.h"
#include "train_loop.h"

namespace {

struct Engine {
    Engine()
    {
        engine_search_init(16);
    }
};

void engine_ready()
{
    static Engine once;
    settings_init_defaults();
}

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        char name[] = "/tmp/ormick_trainXXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

// FEN fields of EPD lines: every line of the files, in order, up to limit.
std::vector<std::string> epd_positions(size_t limit)
{
    std::vector<std::string> fens;
    for (const char* file : {"../shared/testdata/sts.epd", "../shared/testdata/tactics.epd",
                             "../shared/testdata/openings.epd"}) {
        std::ifstream in(file);
        std::string line;
        while (fens.size() < limit && std::getline(in, line)) {
            size_t end = 0;
            for (int field = 0; field < 4 && end != std::string::npos; field++)
                end = line.find(' ', end + 1);
            if (end != std::string::npos)
                fens.push_back(line.substr(0, end));
        }
    }
    return fens;
}

Position position_of(const std::string& fen)
{
    Position pos{};
    EXPECT_EQ(position_from_fen(&pos, fen.c_str()), 0) << fen;
    return pos;
}

std::string fen_of(const Position* pos, bool counters)
{
    char buf[FEN_BUFFER_SIZE];
    position_to_fen(pos, buf, counters);
    return buf;
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Positions of the test files with every k-th man other than the kings
// taken off (k from 2 to 6 in turn, or only the pieces for pawn endings):
// lopsided material and pawn endings that the files rarely hold.
std::vector<Position> thinned_positions(size_t n, bool pawn_endings)
{
    std::vector<Position> out;
    std::vector<std::string> fens = epd_positions(n);
    for (size_t i = 0; i < fens.size(); i++) {
        Position pos = position_of(fens[i]);
        int k = 2 + int(i % 5), seen = 0;
        Position thin{};
        board_clear(&thin);
        for (int sq = 0; sq < 64; sq++) {
            int code = pos.board[sq];
            int type = piece_type(code);
            bool drop = pawn_endings ? type != PAWN : ++seen % k == 0;
            if (code && (type == KING || !drop))
                board_put_piece(&thin, piece_colour(code), type, sq);
        }
        thin.side_to_move = pos.side_to_move;
        board_set_castling(&thin, "");
        board_compute_keys(&thin);
        out.push_back(thin);
    }
    return out;
}

// Records whose score is the material balance for the side to move.
std::vector<TrainRecord> material_records(size_t n)
{
    std::vector<TrainRecord> out;
    std::vector<Position> positions = thinned_positions(n, false);
    const int values[7] = {0, 100, 300, 300, 500, 900, 0};
    for (size_t i = 0; i < positions.size(); i++) {
        const Position& pos = positions[i];
        int balance = 0;
        for (int sq = 0; sq < 64; sq++)
            if (int code = pos.board[sq])
                balance += (piece_colour(code) == pos.side_to_move ? 1 : -1) * values[piece_type(code)];
        int result = balance > 150 ? 2 : balance < -150 ? 0 : 1;
        out.push_back(train_record_from(&pos, balance, result, 30, i % 10 == 0));
    }
    return out;
}

// ---------------------------------------------------------------- data format

TEST(TrainData, RecordsGiveBackThePositionTheyWereMadeFrom)
{
    engine_ready();
    std::vector<std::string> fens = epd_positions(200);
    fens.push_back("r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b Kq - 7 12");
    fens.push_back("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    fens.push_back("8/8/8/8/8/8/8/K6k w - - 99 140");
    for (const std::string& fen : fens) {
        Position pos = position_of(fen);
        TrainRecord r = train_record_from(&pos, -123, 2, 57, true);
        Position back;
        back.owner = nullptr;
        train_record_to_position(&r, &back);
        EXPECT_EQ(fen_of(&back, true), fen_of(&pos, true)) << fen;
        EXPECT_EQ(back.key, pos.key) << fen;
        EXPECT_EQ(back.pawn_key, pos.pawn_key) << fen;
        EXPECT_EQ(r.score, -123);
        EXPECT_EQ(r.result, 2);
        EXPECT_EQ(r.fullmove, 57);
        EXPECT_TRUE(r.flags & TRAIN_GAME_START);
    }
}

TEST(TrainData, StartPositionRecordHasTheDocumentedBytes)
{
    engine_ready();
    Position pos = position_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    TrainRecord r = train_record_from(&pos, 35, 1, 1, false);
    TempDir dir;
    std::string path = dir.file("one.data");
    TrainWriter w;
    ASSERT_TRUE(train_writer_open(&w, path.c_str()));
    ASSERT_TRUE(train_writer_append(&w, &r, 1));
    train_writer_close(&w);
    std::vector<uint8_t> b = file_bytes(path);
    ASSERT_EQ(b.size(), 12u + 32u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "ORMTRAIN");
    EXPECT_EQ(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24, 32);
    const uint8_t* rec = b.data() + 12;
    // Occupied squares 0-15 and 48-63, little-endian.
    const uint8_t occupied[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(rec, rec + 8), std::vector<uint8_t>(occupied, occupied + 8));
    // a1 rook (4) and b1 knight (2) share the first byte; a8 black rook (12), b8 knight (10).
    EXPECT_EQ(rec[8], 0x24);
    EXPECT_EQ(rec[9], 0x53);  // c1 bishop, d1 queen
    EXPECT_EQ(rec[12], 0x11); // a2, b2 pawns
    EXPECT_EQ(rec[16], 0x99); // a7, b7 black pawns
    EXPECT_EQ(rec[20], 0xAC);
    EXPECT_EQ(rec[24] | rec[25] << 8, 35);
    EXPECT_EQ(rec[26], 1);
    EXPECT_EQ(rec[27], 15 << 1);  // White to move, all four rights, not a game start
    EXPECT_EQ(rec[28], 64);       // no en-passant square
    EXPECT_EQ(rec[29], 0);
    EXPECT_EQ(rec[30] | rec[31] << 8, 1);
}

TEST(TrainData, AppendsResumesAndCutsAPartialRecord)
{
    engine_ready();
    TempDir dir;
    std::string path = dir.file("games.data");
    std::vector<std::string> fens = epd_positions(5);
    ASSERT_EQ(fens.size(), 5u);
    std::vector<TrainRecord> records;
    for (size_t i = 0; i < fens.size(); i++) {
        Position pos = position_of(fens[i]);
        records.push_back(train_record_from(&pos, int(i) * 10, int(i % 3), 20 + int(i), i == 0 || i == 3));
    }
    TrainWriter w;
    ASSERT_TRUE(train_writer_open(&w, path.c_str()));
    EXPECT_EQ(w.records, 0);
    ASSERT_TRUE(train_writer_append(&w, records.data(), 3));
    train_writer_close(&w);

    // A later run counts what is there and goes on after it.
    ASSERT_TRUE(train_writer_open(&w, path.c_str()));
    EXPECT_EQ(w.records, 3);
    EXPECT_EQ(w.games, 1);
    ASSERT_TRUE(train_writer_append(&w, records.data() + 3, 2));
    EXPECT_EQ(w.games, 2);
    train_writer_close(&w);

    // A run stopped in the middle of a record leaves a piece of it.
    {
        std::ofstream tail(path, std::ios::binary | std::ios::app);
        tail.write("partial record", 14);
    }
    ASSERT_TRUE(train_writer_open(&w, path.c_str()));
    EXPECT_EQ(w.records, 5);
    EXPECT_EQ(w.games, 2);
    train_writer_close(&w);
    EXPECT_EQ(std::filesystem::file_size(path), 12u + 5u * 32u);

    std::vector<TrainRecord> back;
    ASSERT_TRUE(train_file_read(path.c_str(), &back));
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < back.size(); i++)
        EXPECT_EQ(std::memcmp(&back[i], &records[i], sizeof(TrainRecord)), 0) << i;
}

TEST(TrainData, RefusesFilesOfAnotherKind)
{
    TempDir dir;
    std::string other = dir.file("other.bin"), missing = dir.file("missing.data"), empty = dir.file("empty.data");
    std::ofstream(other, std::ios::binary) << "ORMTRAIN\x20\x00\x00\x01 not quite";  // wrong record size
    std::ofstream(empty, std::ios::binary).flush();
    TrainWriter w;
    std::vector<TrainRecord> out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(train_writer_open(&w, other.c_str()));
    EXPECT_FALSE(train_file_read(other.c_str(), &out));
    EXPECT_FALSE(train_file_read(missing.c_str(), &out));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.empty());
    // An empty file is a new data file.
    ASSERT_TRUE(train_writer_open(&w, empty.c_str()));
    train_writer_close(&w);
    EXPECT_EQ(std::filesystem::file_size(empty), 12u);
    EXPECT_TRUE(train_file_read(empty.c_str(), &out));
}

TEST(TrainData, KeepsOnlyPositionsTheNetworkScoresQuietly)
{
    engine_ready();
    struct Case {
        const char* fen;
        const char* move;
        bool kept;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", false},     // capture
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", false},   // en passant
        {"8/4P1k1/8/8/8/8/1p4K1/8 w - - 0 1", "e7e8", false},                              // promotion
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "g1h3", false},  // in check
        {"8/8/4k3/8/8/3K4/8/R7 w - - 0 1", "a1a2", false},                                 // bare rook: thin and pawnless
        {"8/8/4k3/8/8/3K4/4P3/8 w - - 0 1", "d3d4", false},                                // king and pawn
        {"8/8/4k3/3n4/8/3K4/4PP2/8 w - - 0 1", "d3d4", true},                              // not lopsided
        {"8/8/4k3/8/8/3K4/2N1P3/8 w - - 0 1", "d3d4", false},                              // lopsided: 3 + 1 >= 4
    };
    for (const Case& c : cases) {
        Position pos = position_of(c.fen);
        int from = make_square(c.move[0] - 'a', c.move[1] - '1'), to = make_square(c.move[2] - 'a', c.move[3] - '1');
        EXPECT_EQ(keep_for_training(&pos, make_move_code(from, to)), c.kept) << c.fen << " " << c.move;
    }
}

// ------------------------------------------------------------------- samples

TEST(TrainSample, TakesTheEnginesInputsPhaseHeadAndTarget)
{
    engine_ready();
    TrainNet net;
    train_net_init(&net, 8, 1);
    train_net_use_encoding(&net);
    struct Case {
        const char* fen;
        float phase;
        bool pawn_ending;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1.0f, false},  // 1.024 capped
        {"8/5k2/8/3p4/3P4/2B5/5K2/8 w - - 0 1", 0.048f, false},                       // one minor piece
        {"8/5k2/8/3p4/3P4/8/5K2/8 b - - 0 1", 0.0f, true},
    };
    for (const Case& c : cases) {
        Position pos = position_of(c.fen);
        TrainSample s;
        train_sample_from(&pos, 0.0f, 1.0f, 0.75f, &s);
        int16_t f[NN_MAX_FEATURES], bucket;
        int n = nn_encode(&pos, f, &bucket);
        ASSERT_EQ(s.count, n);
        EXPECT_EQ(std::vector<int16_t>(s.features, s.features + n), std::vector<int16_t>(f, f + n));
        EXPECT_FLOAT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.pawn_ending, c.pawn_ending);
        EXPECT_FLOAT_EQ(s.target, 0.75f * 0.5f + 0.25f);  // a level score and a win
    }
    // 166.67 cp is one output unit: its probability is the sigmoid of 1.
    Position pos = position_of(cases[0].fen);
    TrainSample s;
    train_sample_from(&pos, 166.6666717529297f, 0.0f, 1.0f, &s);
    EXPECT_NEAR(s.target, 1.0 / (1.0 + std::exp(-1.0)), 1e-6);
}

// ----------------------------------------------------------------- gradients

// The trainer's loss computed here in double precision from the weights.
double reference_loss(const TrainNet& t, const std::vector<TrainSample>& samples, std::vector<int>* signs)
{
    const Network& n = t.net;
    const int h1 = n.hidden1;
    double total = 0;
    signs->clear();
    for (const TrainSample& s : samples) {
        std::vector<double> h(static_cast<size_t>(h1));
        for (int k = 0; k < h1; k++) {
            double acc = n.params[1];
            for (int i = 0; i < s.count; i++)
                acc += n.W1[s.features[i] * h1 + k];
            signs->push_back(acc < 0);
            h[size_t(k)] = acc < 0 ? acc / 16 : acc;
        }
        auto head = [&](int row) {
            double sum = 0;
            for (int k = 0; k < h1; k++)
                sum += h[size_t(k)] * n.W2[row * h1 + k];
            return sum;
        };
        double out = s.pawn_ending ? head(2) : s.phase * head(0) + (1 - s.phase) * head(1);
        double p = 1 / (1 + std::exp(-out));
        total += (p - s.target) * (p - s.target);
    }
    return total;
}

TEST(TrainGradient, MatchesFiniteDifferencesOnATinyNetwork)
{
    engine_ready();
    TrainNet net;
    train_net_init(&net, 8, 7);
    train_net_use_encoding(&net);
    for (int i = 0; i < 3 * 8; i++)
        net.net.W2[i] *= 20;  // outputs of a few units, away from the flat ends
    net.net.params[1] = 0.1f;
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
        "6k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 40",      // pawn ending: head 2
        "8/5k2/8/3p4/3P4/2B5/5K2/8 w - - 0 50",       // one minor: phase 0.048
        "2r3k1/1q3pp1/p3p2p/1p1nP3/3P4/P2B1Q2/1P3PPP/2R3K1 b - - 3 27",
    };
    std::vector<TrainSample> samples;
    const float scores[] = {20, -150, 300, -40, 75}, results[] = {0.5f, 0, 1, 0.5f, 1};
    for (int i = 0; i < 5; i++) {
        Position pos = position_of(fens[i]);
        TrainSample s;
        train_sample_from(&pos, scores[i], results[i], 0.6f, &s);
        samples.push_back(s);
    }
    std::vector<float> grad(net.block.size(), 0.0f), work(3 * 8);
    double loss = 0;
    for (const TrainSample& s : samples)
        loss += train_net_backward(&net, &s, 1.0f, grad.data(), work.data());
    std::vector<int> signs, moved;
    EXPECT_NEAR(loss, reference_loss(net, samples, &signs), 1e-5);

    // Every weight a sample reaches: the active first-layer rows, heads 0-2, the bias.
    std::vector<int64_t> checked;
    for (const TrainSample& s : samples)
        for (int i = 0; i < s.count; i++)
            for (int k = 0; k < 8; k++)
                checked.push_back(int64_t(s.features[i]) * 8 + k);
    for (int i = 0; i < 3 * 8; i++)
        checked.push_back(net.net.W2 - net.net.weights + i);
    checked.push_back(net.net.params + 1 - net.net.weights);
    int compared = 0;
    for (int64_t i : checked) {
        float keep = net.block[size_t(i)];
        const float h = 1e-3f;
        net.block[size_t(i)] = keep + h;
        double up = reference_loss(net, samples, &moved);
        bool kink = moved != signs;
        net.block[size_t(i)] = keep - h;
        double down = reference_loss(net, samples, &moved);
        kink |= moved != signs;
        double step = double(keep + h) - double(keep - h);
        net.block[size_t(i)] = keep;
        if (kink)
            continue;  // a unit changed sides of the rectifier's bend
        double numeric = (up - down) / step;
        EXPECT_NEAR(grad[size_t(i)], numeric, 2e-4 + 1e-3 * std::fabs(numeric)) << "weight " << i;
        compared++;
    }
    EXPECT_GT(compared, int(checked.size()) * 9 / 10);
    // Weights that no sample reaches have no gradient: heads 3 and 4, the other params.
    for (int i = 3 * 8; i < 5 * 8 + 5 + 8; i++) {
        if (net.net.W2 + i != net.net.params + 1) {
            EXPECT_EQ(grad[size_t(net.net.W2 - net.net.weights + i)], 0.0f) << i;
        }
    }
}

// -------------------------------------------------- the engine's own evaluation

// Loads the network file into the engine and the trainer and returns the
// largest difference in centipawns over 1000 positions (900 from the test
// files, 100 pawn endings made from them); spread gets the spread of the
// engine's scores.
int largest_difference(const std::string& path, double* spread)
{
    testing::internal::CaptureStdout();
    TrainNet loaded;
    bool ok = train_net_load(&loaded, path.c_str());  // also the engine's network now
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << path;
    if (!ok)
        return 9999;
    ThreadData* td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
    td->pos.owner = td;
    init_move_lists(td);
    EXPECT_TRUE(nn_make_buffers(&td->eval_work.net)); // as the engine makes them with a block
    std::vector<Position> positions;
    for (const std::string& fen : epd_positions(900))
        positions.push_back(position_of(fen));
    for (const Position& pos : thinned_positions(100, true))
        positions.push_back(pos);
    EXPECT_EQ(positions.size(), 1000u);
    std::vector<float> acc(size_t(loaded.net.hidden1));
    double sum = 0, sum2 = 0;
    int pawn_endings = 0, worst = 0;
    for (const Position& pos : positions) {
        td->pos = pos;
        td->pos.owner = td;
        td->ply = 1;  // always computed, never from the cache
        int engine = nn_evaluate(td);
        TrainSample s;
        train_sample_from(&td->pos, 0, 0, 1, &s);
        pawn_endings += s.pawn_ending;
        double out = train_net_output(&loaded, &s, acc.data());
        int cp = int(std::clamp(out * 166.6666717529297, -1919.0, 1919.0));
        worst = std::max(worst, std::abs(cp - engine));
        sum += engine;
        sum2 += double(engine) * engine;
    }
    EXPECT_EQ(pawn_endings, 100);
    nn_free_buffers(&td->eval_work.net);
    std::free(td);
    *spread = std::sqrt(sum2 / 1000 - (sum / 1000) * (sum / 1000));
    return worst;
}

TEST(TrainForward, EqualsTheEnginesEvaluationOfTheFileItWrites)
{
    engine_ready();
    settings.eval_noise = 0;
    TrainNet trained;
    train_net_init(&trained, 640, 11);
    for (int i = 0; i < 3 * 640; i++)
        trained.net.W2[i] *= 8;  // scores of several hundred centipawns
    trained.net.params[1] = -0.05f;
    TempDir dir;
    std::string path = dir.file("trained.nn");
    ASSERT_TRUE(train_net_save(&trained, path.c_str()));
    EXPECT_EQ(std::filesystem::file_size(path), 2341164u);
    double spread;
    EXPECT_LE(largest_difference(path, &spread), 1);
    EXPECT_GT(spread, 150.0);  // the scores are spread out, not all near zero
    // The weights read back are the written ones to the file's resolution.
    TrainNet loaded;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(train_net_load(&loaded, path.c_str()));
    testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < trained.block.size(); i += 997)
        EXPECT_NEAR(loaded.block[i], trained.block[i], 0.0001 + 1e-7) << i;
}

TEST(TrainForward, EqualsTheEnginesEvaluationWithTheBuiltInNetwork)
{
    engine_ready();
    settings.eval_noise = 0;
    TempDir dir;
    std::string path = dir.file("builtin.nn");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(nn_builtin_image), std::streamsize(nn_builtin_image_size));
    }
    double spread;
    EXPECT_LE(largest_difference(path, &spread), 1);
    EXPECT_GT(spread, 50.0);
}

TEST(TrainForward, SharedRowsAreFoldedIntoTheFileTheyWrite)
{
    engine_ready();
    TrainNet shared;
    train_net_init(&shared, 16, 3);
    train_net_add_shared_rows(&shared);
    const int h1 = 16;
    for (int64_t i = int64_t(TRAIN_FILE_INPUTS) * h1; i < int64_t(TRAIN_FILE_INPUTS + TRAIN_BUCKET_INPUTS) * h1; i++)
        shared.net.W1[i] = float((i * 7919) % 101 - 50) * 0.004f;
    for (int i = 0; i < 3 * h1; i++)
        shared.net.W2[i] *= 8;
    TempDir dir;
    std::string path = dir.file("shared.nn");
    ASSERT_TRUE(train_net_save(&shared, path.c_str()));
    TrainNet file;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(train_net_load(&file, path.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(file.net.inputs, TRAIN_FILE_INPUTS);

    std::vector<Position> positions = thinned_positions(300, false);
    std::vector<float> acc(h1);
    int both_buckets[2] = {0, 0}, moved = 0;
    for (const Position& pos : positions) {
        TrainSample a, b;
        train_net_use_encoding(&shared);
        train_sample_from(&pos, 0, 0, 1, &a);
        float with_shared = train_net_output(&shared, &a, acc.data());
        train_net_use_encoding(&file);
        train_sample_from(&pos, 0, 0, 1, &b);
        float folded = train_net_output(&file, &b, acc.data());
        int16_t f[NN_MAX_FEATURES], bucket;
        int n = nn_encode(&pos, f, &bucket);
        ASSERT_EQ(b.count, n);
        ASSERT_EQ(a.count, n + n - 5);  // a shared input for every man, none for the material inputs
        both_buckets[bucket]++;
        EXPECT_NEAR(with_shared, folded, 0.002) << fen_of(&pos, false);
        // The shared rows count: without their inputs the output is another one.
        TrainSample c = a;
        c.count = int16_t(n);
        moved += std::fabs(train_net_output(&shared, &c, acc.data()) - with_shared) > 0.01;
    }
    EXPECT_GT(both_buckets[0], 20);
    EXPECT_GT(both_buckets[1], 20);
    EXPECT_GT(moved, 250);
}

// ------------------------------------------------------------------ training

TEST(TrainLoop, LossFallsAndThreadsShareTheWorkWithoutChangingIt)
{
    engine_ready();
    std::vector<TrainRecord> data = material_records(1500);
    std::vector<uint32_t> order(1200);
    for (uint32_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::vector<double> losses;
    for (int threads : {1, 3}) {
        TrainNet net;
        train_net_init(&net, 40, 5);  // 40 units: shares of 8 and a share of 16
        train_net_use_encoding(&net);
        TrainOptions o;
        o.threads = threads;
        o.batch = 100;
        o.learning_rate = 0.01f;
        Trainer tr;
        trainer_init(&tr, &net, o);
        double before = trainer_loss(&tr, data, 1200, 1500);
        for (int epoch = 0; epoch < 4; epoch++)
            trainer_epoch(&tr, data, order.data(), 1200);
        double after = trainer_loss(&tr, data, 1200, 1500);
        EXPECT_LT(after, before * 0.6) << threads << " threads";
        EXPECT_EQ(tr.steps, 4 * 12);
        losses.push_back(after);
    }
    // The threads split units, not samples: only the order in which partial
    // sums are added differs.
    EXPECT_NEAR(losses[0], losses[1], losses[0] * 0.01);
}

TEST(TrainLoop, WeightsStayWithinTheFileFormat)
{
    engine_ready();
    std::vector<TrainRecord> data = material_records(300);
    std::vector<uint32_t> order(300);
    for (uint32_t i = 0; i < order.size(); i++)
        order[i] = i;
    TrainNet net;
    train_net_init(&net, 16, 3);
    train_net_use_encoding(&net);
    net.net.W2[0] = 6.5f;
    TrainOptions o;
    o.threads = 2;
    o.batch = 30;
    o.learning_rate = 5.0f;  // far too large: steps would leave the format's range
    Trainer tr;
    trainer_init(&tr, &net, o);
    trainer_epoch(&tr, data, order.data(), 300);
    float largest = 0;
    for (float w : net.block)
        largest = std::max(largest, std::fabs(w));
    EXPECT_LE(largest, 6.55f);
    EXPECT_EQ(largest, 6.55f);
}

// ------------------------------------------------------ piece-square model

TEST(PstModel, LeavesTheFixedAndGivenEntriesAlone)
{
    int open = 0;
    for (int t = 0; t < PST_TABLES; t++)
        for (int sq = 0; sq < 64; sq++)
            open += pst_entry_is_open(t, sq);
    // 832 entries less 104 fixed zeros (P1, P2, CP ranks 1 and 8; DP ranks
    // 1, 2 and 8; K files a-d) and 48 given (P1 ranks 2 and 7, N1 ranks 4
    // and 8, K ranks 1 and 5 on files e-h, R2 rank 1).
    EXPECT_EQ(open, 680);
    struct Case {
        int table;
        const char* square;
        bool open;
    } cases[] = {{0, "e2", false}, {0, "e3", true}, {0, "e7", false}, {8, "e2", true}, {8, "e8", false},
                 {1, "c2", true},  {2, "c2", false}, {2, "c3", true}, {3, "d4", false}, {3, "d5", true},
                 {7, "d3", false}, {7, "g1", false}, {7, "g2", true}, {7, "g5", false}, {11, "a1", false},
                 {11, "a2", true}, {5, "a1", true},  {12, "h8", true}};
    for (const Case& c : cases) {
        int sq = make_square(c.square[0] - 'a', c.square[1] - '1');
        EXPECT_EQ(pst_entry_is_open(c.table, sq), c.open) << pst_table_names[c.table] << " " << c.square;
    }
}

TEST(PstModel, PredictsTheEvaluationAfterTheTablesChange)
{
    engine_ready();
    eval_params_set();
    std::vector<TrainRecord> records = material_records(300);
    for (const std::string& fen : epd_positions(300)) {
        Position pos = position_of(fen);
        records.push_back(train_record_from(&pos, 0, 1, 1, false));
    }
    PstModel m;
    pst_model_build(&m, records, 2);
    ASSERT_GT(m.positions.size(), 500u);

    // Every open entry moves by up to 12 in each half.
    std::vector<float> delta(2 * PST_TABLES * 64, 0.0f);
    unsigned x = 17;
    for (int e = 0; e < PST_TABLES * 64; e++) {
        if (!pst_entry_is_open(e / 64, e % 64))
            continue;
        const EvalParam* p = pst_tables[e / 64][e % 64];
        int d[2];
        for (int& v : d) {
            x = x * 1103515245u + 12345u;
            v = int((x >> 16) % 25) - 12;
        }
        delta[2 * e] = float(d[0]);
        delta[2 * e + 1] = float(d[1]);
        pst_set(e, score_mg(p->packed) + d[0], score_eg(p->packed) + d[1]);
    }
    PstModel after;
    pst_model_build(&after, records, 2);
    eval_params_set();
    ASSERT_EQ(after.positions.size(), m.positions.size());
    size_t close = 0, moved = 0;
    for (size_t i = 0; i < m.positions.size(); i++) {
        float predicted = pst_model_score(m, m.positions[i], delta.data());
        // Two truncations to whole centipawns; the ending scale can also
        // follow the score's sign.
        close += std::fabs(predicted - after.positions[i].base) <= 2.0f;
        moved += std::fabs(after.positions[i].base - m.positions[i].base) > 10.0f;
    }
    EXPECT_GE(close, m.positions.size() * 98 / 100);
    EXPECT_GT(moved, m.positions.size() / 2);  // the change is not lost in the rounding
}

// ------------------------------------------------------------------ self-play

TEST(SelfPlay, GamesFollowFromTheirSeedAndCarryTheirResult)
{
    engine_ready();
    std::vector<std::string> openings = selfplay_openings("../shared/testdata/openings.epd");
    ASSERT_EQ(openings.size(), 54u);
    SelfPlayOptions o;
    o.nodes = 300;
    int played = 0;
    for (uint64_t seed = 1; seed <= 4; seed++) {
        std::vector<TrainRecord> game, again;
        int result = selfplay_game(openings[seed * 7], seed, o, &game);
        int repeat = selfplay_game(openings[seed * 7], seed, o, &again);
        EXPECT_EQ(result, repeat);
        ASSERT_EQ(game.size(), again.size());
        EXPECT_EQ(std::memcmp(game.data(), again.data(), game.size() * sizeof(TrainRecord)), 0);
        if (result < 0)
            continue;
        played++;
        ASSERT_FALSE(game.empty());
        for (size_t i = 0; i < game.size(); i++) {
            const TrainRecord& r = game[i];
            EXPECT_EQ(bool(r.flags & TRAIN_GAME_START), i == 0);
            int white = r.flags & TRAIN_BLACK_TO_MOVE ? 2 - r.result : r.result;
            EXPECT_EQ(white, result);
            Position pos;
            pos.owner = nullptr;
            train_record_to_position(&r, &pos);
            EXPECT_TRUE(network_would_evaluate(&pos));
            EXPECT_FALSE(side_in_check(&pos));
        }
    }
    EXPECT_GE(played, 3);
}

TEST(SelfPlay, AdjudicatesALongRunOfDecisiveScores)
{
    engine_ready();
    SelfPlayOptions o;
    o.nodes = 300;
    o.random_plies = 0;
    struct Case {
        const char* fen;
        int result;
    } cases[] = {{"1k6/ppp5/8/8/8/8/PPP2Q2/1K1R3R w - - 0 1", 2},   // White two rooks and a queen up
                 {"1k1r3r/ppp2q2/8/8/8/8/PPP5/1K6 w - - 0 1", 0}};  // Black
    for (const Case& c : cases) {
        std::vector<TrainRecord> game;
        EXPECT_EQ(selfplay_game(c.fen, 1, o, &game), c.result) << c.fen;
        EXPECT_LE(game.size(), size_t(o.resign_plies)) << c.fen;  // over after the run, not by mate
    }
}

// Each side of a game between two configurations searches with its own: the
// score kept for a position is the one its side's configuration finds there
// from empty tables.
TEST(SelfPlay, EachSideSearchesWithItsOwnConfiguration)
{
    engine_ready();
    EngineConfig hce, net;
    ASSERT_TRUE(engine_config_load(&hce, "hce"));
    ASSERT_TRUE(engine_config_load(&net, "embedded"));
    const EngineConfig* sides[2] = {&net, &hce};
    SelfPlayOptions o;
    o.nodes = 300;
    o.random_plies = 0;
    std::vector<TrainRecord> game;
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    ASSERT_GE(selfplay_game(start, 1, o, &game, sides), 0);
    ASSERT_GE(game.size(), 8u);
    int differs = 0;
    for (size_t i = 0; i < 8; i++) {
        Position pos;
        pos.owner = nullptr;
        train_record_to_position(&game[i], &pos);
        char fen[FEN_BUFFER_SIZE];
        position_to_fen(&pos, fen, 1);
        // The FEN reader leaves the fifty-move counter, which the evaluation reads.
        ASSERT_EQ(position_from_fen(&game_data->pos, fen), 0);
        game_data->pos.rule50 = pos.rule50;
        const int mover = pos.side_to_move;
        int own, other;
        engine_config_use(sides[mover]);
        engine_search_forget();
        engine_search(300, 0.0f, &own);
        ASSERT_EQ(position_from_fen(&game_data->pos, fen), 0);
        game_data->pos.rule50 = pos.rule50;
        engine_config_use(sides[mover ^ 1]);
        engine_search_forget();
        engine_search(300, 0.0f, &other);
        EXPECT_EQ(own, game[i].score) << fen;
        differs += other != own;
    }
    EXPECT_GE(differs, 4);  // the two evaluations do not agree by chance
    engine_config_use(&net);
}

// A configuration with its own parameter file evaluates with those values,
// and switching back restores the built-in ones (the pawn scores included).
TEST(SelfPlay, ParameterFileConfigurationsKeepTheirOwnValues)
{
    engine_ready();
    TempDir dir;
    std::string path = dir.file("params.txt");
    {
        std::ofstream out(path);
        out << "fset(\"mtl_pawn\", 100, 100);\n";  // the first record, then the second
        out << "fset(\"mtl_knight\", 600, 600);\n";
    }
    EngineConfig plain, custom;
    ASSERT_TRUE(engine_config_load(&plain, "hce"));
    ASSERT_TRUE(engine_config_load(&custom, ("hce:" + path).c_str()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine_config_load(&custom, "hce:/no/such/file"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't open"), std::string::npos);
    ASSERT_TRUE(engine_config_load(&custom, ("hce:" + path).c_str()));
    EXPECT_EQ(score_mg(mtl_knight->packed), score_mg(plain.params[1].packed));  // the table in use is untouched
    auto score = [](const EngineConfig* c) {
        engine_config_use(c);
        engine_search_forget();
        EXPECT_EQ(position_from_fen(&game_data->pos, "4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1"), 0);
        int s;
        engine_search(500, 0.0f, &s);
        return s;
    };
    const int before = score(&plain), with_file = score(&custom), after = score(&plain);
    EXPECT_GT(with_file, before + 150);  // a knight worth far more
    EXPECT_EQ(after, before);
}

TEST(Match, EloAndErrorBarFromThePairs)
{
    struct Case {
        int per_points[5];  // pairs by A's half points
        double score, elo;
    } cases[] = {
        {{0, 0, 100, 0, 0}, 0.5, 0.0},
        {{0, 0, 50, 0, 50}, 0.75, 400 * std::log10(3.0)},  // 3 : 1 odds
        {{50, 0, 50, 0, 0}, 0.25, -400 * std::log10(3.0)},
        {{0, 0, 0, 0, 10}, 1.0, 2400.0},  // capped, not infinite
    };
    for (const Case& c : cases) {
        MatchTally t;
        const int results[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}};
        for (int k = 0; k < 5; k++)
            for (int n = 0; n < c.per_points[k]; n++)
                match_add_pair(&t, results[k][0], results[k][1]);
        MatchResult r = match_result(t);
        EXPECT_NEAR(r.score, c.score, 1e-9);
        EXPECT_NEAR(r.elo, c.elo, 0.01);
        EXPECT_EQ(t.wins + t.draws + t.losses, 2 * t.pairs);
    }
    // Identical pairs have no spread; four times the pairs halve the bar.
    MatchTally even, small, large;
    for (int n = 0; n < 100; n++)
        match_add_pair(&even, 1, 1);
    EXPECT_EQ(match_result(even).elo_error, 0.0);
    for (int n = 0; n < 400; n++) {
        const int points = n % 4;  // pairs of 0, 1, 2 and 3 half points
        if (n < 100)
            match_add_pair(&small, points / 2, points - points / 2);
        match_add_pair(&large, points / 2, points - points / 2);
    }
    // 100 pairs: score 0.375, standard deviation of a pair's score
    // sqrt(0.078125), so 0.375 +- 0.0548 spans -130.8 to -49.1 Elo.
    EXPECT_NEAR(match_result(small).elo_error, 40.83, 0.05);
    EXPECT_NEAR(match_result(large).elo_error, match_result(small).elo_error / 2, 0.5);
}

}  // namespace
