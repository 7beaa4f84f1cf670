// The network file format, the three sources of nn_setup and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "eval/network.h"
#include "frontend/settings.h"
#include "nn_test_support.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/random.h"

namespace {

using namespace nn_test;

// 7919 is odd, so the values repeat only after 65536 indices; the small test networks have fewer
// weights than that, and a weight read from a wrong offset shows up as a wrong value. Index 0
// gives -32768, the lowest 16-bit value, and index 1 gives -24849.
int16_t pattern(int64_t i)
{
    return int16_t((i * 7919) % 65536 - 32768);
}

// One file unit for each weight that the header's shape calls for, each computed from its index
// alone, so a test can work out any loaded weight without keeping the array.
std::vector<int16_t> weights(const Header& h, int16_t (*weight_of)(int64_t))
{
    std::vector<int16_t> w(size_t(count_of(h)));
    for (size_t i = 0; i < w.size(); i++)
        w[i] = weight_of(int64_t(i));
    return w;
}

// Size in bytes, or -1 when the file cannot be opened, which no expected size equals.
long file_size(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// The network and the settings are globals, so each test starts again from default settings and
// the embedded network. A test that expects a refused file to change nothing therefore has a known
// network to compare with.
class NetworkFile : public testing::Test {
protected:
    void SetUp() override
    {
        settings_init_defaults();
        setup("embedded");
    }
    TempDir dir;
};

TEST_F(NetworkFile, EmbeddedImageHasTheBuiltInShape)
{
    // 18 header bytes and two bytes for each of the 1170573 weights.
    EXPECT_EQ(nn_builtin_image_size, 2341164u);
    EXPECT_EQ(setup("embedded"), "info string using embedded network\n");
    EXPECT_EQ(network.kind, 537);
    EXPECT_EQ(network.format, 1);
    EXPECT_EQ(network.inputs, 1792);
    EXPECT_EQ(network.extra_inputs, 32);
    EXPECT_EQ(network.hidden1, 640);
    EXPECT_EQ(network.hidden2, 0);
    EXPECT_EQ(network.outputs, 5);
    // 1824 inputs x 640 = 1167360, then 640 x 5 = 3200, 5 output values and 8 parameters.
    EXPECT_EQ(network.count, 1170573);
    EXPECT_EQ(network.W1, network.weights);
    EXPECT_EQ(network.W2 - network.W1, 1167360);
    EXPECT_EQ(network.W3 - network.W2, 5 * 640);
    EXPECT_EQ(network.output_values, network.W3);
    EXPECT_EQ(network.params - network.output_values, 5);
    EXPECT_EQ(network.params + 8, network.weights + network.count);
}

TEST_F(NetworkFile, FileWeightsAreSixteenBitUnitsOfTwoTenThousandths)
{
    // Fields in order: kind, format, inputs, extra inputs, hidden1, hidden2, outputs. A hidden2 of
    // 0 means there is no second hidden layer.
    Header h = {540, 1, 1792, 32, 4, 0, 3};
    std::string path = dir.file("small.nn");
    write_file(path, file_bytes(h, weights(h, pattern)));
    EXPECT_EQ(setup(path), "info string loaded " + path + "\n");
    ASSERT_EQ(network.count, 1824 * 4 + 3 * 4 + 3 + 8);
    EXPECT_EQ(network.kind, 540);
    EXPECT_EQ(network.hidden1, 4);
    EXPECT_EQ(network.params - network.W1, 1824 * 4 + 3 * 4 + 3);
    // The product is formed in double and rounded to float once; exact equality holds only if the
    // loader's result rounds to the same float.
    for (int64_t i = 0; i < network.count; i++)
        ASSERT_EQ(network.weights[i], float(pattern(i) * 0.0002)) << i;
    EXPECT_EQ(network.weights[0], float(-32768 * 0.0002));
}

TEST_F(NetworkFile, SecondLayerSectionsFollowEachOther)
{
    Header h = {537, 1, 1792, 32, 8, 4, 5};
    std::string path = dir.file("deep.nn");
    write_file(path, file_bytes(h, weights(h, pattern)));
    EXPECT_EQ(setup(path), "info string loaded " + path + "\n");
    EXPECT_EQ(network.W2 - network.W1, 1824 * 8);
    EXPECT_EQ(network.W3 - network.W2, 4 * 8);
    EXPECT_EQ(network.output_values - network.W3, 4 * 5);
    // The 8 parameters end the array, so params[2] is entry count - 8 + 2 = count - 6.
    EXPECT_EQ(network.params[2], float(pattern(network.count - 6) * 0.0002));
}

TEST_F(NetworkFile, WrongCountFieldLoadsTheSame)
{
    Header h = {537, 1, 1792, 32, 4, 0, 3};
    std::string right = dir.file("right.nn"), wrong = dir.file("wrong.nn");
    write_file(right, file_bytes(h, weights(h, pattern)));
    // The third argument replaces the count field, while the weights that follow stay complete for
    // the shape.
    write_file(wrong, file_bytes(h, weights(h, pattern), 12345));
    setup(right);
    // Copied, because the next load replaces the weights this pointer refers to.
    std::vector<float> expected(network.weights, network.weights + network.count);
    EXPECT_EQ(setup(wrong), "info string loaded " + wrong + "\n");
    ASSERT_EQ(network.count, int(expected.size()));
    EXPECT_EQ(std::memcmp(network.weights, expected.data(), expected.size() * 4), 0);
}

TEST_F(NetworkFile, RefusedFilesKeepTheLoadedNetwork)
{
    struct Case {
        const char* what;
        Header h;
        // A weight takes 2 bytes, so cutting 2 x 7319 leaves the bare 18-byte header and 9 more
        // leave half of it. Cases with a cut of 0 are complete for their shape, so the shape
        // itself must cause the refusal.
        size_t cut;  // bytes removed from the end
    } cases[] = {
        {"one weight short", {537, 1, 1792, 32, 4, 0, 3}, 2},
        {"header only", {537, 1, 1792, 32, 4, 0, 3}, 2 * size_t(1824 * 4 + 3 * 4 + 3 + 8)},
        {"half a header", {537, 1, 1792, 32, 4, 0, 3}, 2 * size_t(1824 * 4 + 3 * 4 + 3 + 8) + 9},
        {"too few inputs", {537, 1, 800, 32, 4, 0, 3}, 0},
        {"too many inputs", {537, 1, 1792, 49, 4, 0, 3}, 0},
        {"piece-count inputs missing", {536, 1, 1792, 30, 4, 0, 3}, 0},
        {"hidden1 not a multiple of 4", {537, 1, 1792, 32, 6, 0, 3}, 0},
        {"hidden1 zero", {537, 1, 1792, 32, 0, 0, 3}, 0},
        {"hidden2 too small", {537, 1, 1792, 32, 4, 2, 3}, 0},
        {"hidden2 not a multiple of 4", {537, 1, 1792, 32, 4, 6, 3}, 0},
        {"two outputs", {537, 1, 1792, 32, 4, 0, 2}, 0},
    };
    for (const Case& c : cases) {
        // Reloaded for each case, so that a file accepted by mistake cannot spoil the cases after
        // it.
        setup("embedded");
        uint32_t id = network.id;
        float first = network.weights[0], last = network.weights[network.count - 1];
        std::vector<uint8_t> bytes = file_bytes(c.h, weights(c.h, pattern));
        bytes.resize(bytes.size() - c.cut);
        std::string path = dir.file("bad.nn");
        write_file(path, bytes);
        EXPECT_EQ(setup(path), "info string can't load " + path + "\n") << c.what;
        // An unchanged id shows that the network was not reloaded; the count and the two end
        // weights show that it was not partly overwritten either.
        EXPECT_EQ(network.id, id) << c.what;
        EXPECT_EQ(network.count, 1170573) << c.what;
        EXPECT_EQ(network.weights[0], first) << c.what;
        EXPECT_EQ(network.weights[network.count - 1], last) << c.what;
    }
}

TEST_F(NetworkFile, OlderKindNeedsNoPieceCountInputs)
{
    // The same 30 extra inputs are refused for kind 536 in the table above.
    Header h = {500, 1, 1792, 30, 4, 0, 3};
    std::string path = dir.file("old.nn");
    write_file(path, file_bytes(h, weights(h, pattern)));
    EXPECT_EQ(setup(path), "info string loaded " + path + "\n");
    EXPECT_EQ(network.kind, 500);
}

TEST_F(NetworkFile, MissingFileFromAnOptionKeepsTheNetwork)
{
    uint32_t id = network.id;
    std::string path = dir.file("absent.nn");
    EXPECT_EQ(setup(path), "info string can't open " + path + "\n");
    EXPECT_EQ(network.id, id);
    EXPECT_EQ(network.count, 1170573);
}

TEST_F(NetworkFile, MissingFileAtStartUpEndsTheProcess)
{
    std::string path = dir.file("absent.nn");
    // The statement runs in a child process, so the freed weights, the cleared network and the
    // changed setting do not reach this process.
    EXPECT_EXIT(
        {
            aligned_block_free(network.weights);
            network = Network{};
            set_text_field(settings.NN_File, path.c_str());
            nn_setup();
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(NetworkFile, UnusableFileAtStartUpFallsBackToTheImage)
{
    std::string path = dir.file("short.nn");
    write_file(path, {1, 2, 3});
    aligned_block_free(network.weights);  // as before the first set-up
    // With no network loaded, the refusal is followed by loading the image instead of keeping what
    // was there.
    network = Network{};
    EXPECT_EQ(setup(path), "info string can't load " + path + "\ninfo string using embedded network\n");
    EXPECT_EQ(network.count, 1170573);
}

TEST_F(NetworkFile, EveryLoadGivesANewIdentity)
{
    uint32_t a = network.id;
    // Loading the very same image again must still change the id.
    setup("embedded");
    uint32_t b = network.id;
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
}

// "new" draws from the engine's generator reseeded with the wall clock, so
// the same second gives the same weights, computed here from the rule.
TEST_F(NetworkFile, NewNetworkIsDrawnFromTheWallClockSeed)
{
    std::filesystem::path cwd = std::filesystem::current_path();
    // The new network is also written to nn.bin in the current directory, so the test moves into
    // its temporary one.
    std::filesystem::current_path(dir.path);
    int64_t before, after;
    std::string printed;
    // Repeated until no second boundary falls within the call; only then is the seed known to
    // equal the value read before it.
    do {
        before = wall_clock_seconds();
        printed = setup("new");
        after = wall_clock_seconds();
    } while (before != after);
    // Restored before the first assertion, since a failing ASSERT leaves the test at once.
    std::filesystem::current_path(cwd);

    EXPECT_EQ(printed, "info string created new NN\n");
    EXPECT_EQ(network.kind, 540);
    EXPECT_EQ(network.inputs, 1792);
    EXPECT_EQ(network.extra_inputs, 32);
    EXPECT_EQ(network.hidden1, 768);
    EXPECT_EQ(network.hidden2, 0);
    EXPECT_EQ(network.outputs, 5);
    ASSERT_EQ(network.count, 1404685);
    engine_srand(uint32_t(before));
    // Draws must be taken in index order, one per weight. They run from -1.0 to 0.9999; the last 8
    // entries are parameters, fixed at 2.0 and not drawn.
    for (int i = 0; i < network.count - 8; i++) {
        float expected = float((engine_rand() % 20000) * 0.0001 - 1.0);
        ASSERT_EQ(network.weights[i], expected) << i;
    }
    for (int i = network.count - 8; i < network.count; i++)
        EXPECT_EQ(network.weights[i], 2.0f);

    std::string saved = dir.file("nn.bin");
    EXPECT_EQ(file_size(saved), 2809388);
    std::vector<float> drawn(network.weights, network.weights + network.count);
    EXPECT_EQ(setup(saved), "info string loaded " + saved + "\n");
    EXPECT_EQ(network.kind, 540);
    EXPECT_EQ(network.hidden1, 768);
    ASSERT_EQ(network.count, 1404685);
    double worst = 0;
    for (int i = 0; i < network.count; i++)
        worst = std::fmax(worst, std::fabs(double(network.weights[i]) - drawn[i]));
    EXPECT_LE(worst, 0.0001 + 1e-6);  // half a file unit, plus single-precision rounding
    EXPECT_GT(worst, 0.0);           // the file holds rounded values, memory the drawn ones
}

TEST_F(NetworkFile, WriterRoundsHalfAwayFromZero)
{
    Header h = {537, 1, 1792, 32, 4, 0, 3};
    std::string path = dir.file("small.nn");
    write_file(path, file_bytes(h, weights(h, [](int64_t) -> int16_t { return 0; })));
    setup(path);
    // x * 5000 = 312.5 exactly for x = 1/16; values beyond the range saturate.
    network.weights[0] = 0.0625f;
    network.weights[1] = -0.0625f;
    // 0.00009 x 5000 = 0.45, which rounds to 0.
    network.weights[2] = 0.00009f;
    // 100 x 5000 = 500000 lies far above 32767, so the writer has to clamp it rather than let it
    // wrap.
    network.weights[3] = 100.0f;
    network.weights[4] = -100.0f;
    std::string out = dir.file("out.nn");
    ASSERT_TRUE(nn_write_file(&network, out.c_str()));
    EXPECT_EQ(file_size(out), 18 + 2 * network.count);
    EXPECT_EQ(setup(out), "info string loaded " + out + "\n");
    EXPECT_EQ(network.weights[0], float(313 * 0.0002));
    EXPECT_EQ(network.weights[1], float(-313 * 0.0002));
    EXPECT_EQ(network.weights[2], float(0.0));
    EXPECT_EQ(network.weights[3], float(32767 * 0.0002));
    EXPECT_EQ(network.weights[4], float(-32768 * 0.0002));
    // A path whose directory does not exist is reported through the return value.
    EXPECT_FALSE(nn_write_file(&network, dir.file("no/such/dir.nn").c_str()));
}

}  // namespace
