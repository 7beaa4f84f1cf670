/*
 * Feeds the tablebase prober intact, absent, shortened and altered copies of two small tables and
 * checks how many probes fail and what reaches standard error. Each test fills a temporary
 * directory of its own, then probe() registers that directory and runs the positions through it.
 * The files must be in place before tb_setup_paths, which registers what it finds; their contents
 * are judged at the first probe. A refused table has to fail its later probes too, but without a
 * second message.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "tablebase/tablebase.h"
#include "tablebase/tb_probe.h"
#include "tb_test_util.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Probes through a directory that holds the given files; reports what the probes saw.
class Corruption : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        tb_test_init();
        dir = fs::temp_directory_path() / ("ormick_tb_corrupt_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        tb_setup_paths("");
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Truncation matters because tests write the same name again and again, often with fewer
        // bytes than before.
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void copy(const std::string& name) { write(name, read_bytes(fs::path(syzygy_dir()) / name)); }

    struct Outcome {
        int failures;  // probes that failed
        std::string errors;
    };
    // Sets up the directory and probes each FEN twice (WDL, or DTZ when asked).
    Outcome probe(const std::vector<std::string>& fens, bool dtz = false)
    {
        testing::internal::CaptureStdout();
        tb_setup_paths(dir.string().c_str());
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStderr();
        Outcome out = {0, ""};
        // The second round meets tables that the first has already loaded or refused. Comparing
        // errors with a single message therefore also proves that the refusal was not reported
        // again.
        for (int round = 0; round < 2; round++)
            for (const std::string& fen : fens) {
                TbPosition pos = tb_from_fen(fen);
                int success;
                if (dtz)
                    tb_probe_dtz_ep(&pos, &success);
                else
                    tb_probe_wdl_ep(&pos, &success);
                out.failures += success == 0;
            }
        out.errors = testing::internal::GetCapturedStderr();
        return out;
    }
};

const std::vector<std::string> KRVK = {"8/8/8/8/8/2k5/8/K6R b - - 0 1", "8/8/8/8/8/2k5/8/K6R w - - 0 1"};
// Pawns on the e, a and f files: a Syzygy pawn table has a separate part for each mirrored pair of
// files, so these positions reach three of the four parts.
const std::vector<std::string> KPVK = {"8/8/8/8/8/2k5/4P3/K7 b - - 0 1", "8/8/8/8/8/2k5/4P3/K7 w - - 0 1",
                                       "8/8/8/8/8/2k5/P7/7K w - - 0 1", "8/8/8/8/8/2k5/5P2/K7 b - - 0 1"};

// Where the parts of KRvK.rtbw lie: its second pair header (the first is a single value)
// and the first sparse-index entry after both headers.
struct KrvkLayout {
    size_t header, symbol_count, symbols, index;
    // Walks the header to find offsets for the patches. The two bytes at header + 8 and header + 9
    // are the longest and shortest code length, with a two-byte entry for each length between
    // them; then come a 16-bit symbol count, three bytes per symbol and a padding byte if the
    // count is odd. With lengths 9 and 5 and 101 symbols: symbol_count = 12 + 10 + 10 = 32,
    // symbols = 34, index = 34 + 303 + 1 = 338.
    explicit KrvkLayout(const std::vector<uint8_t>& f)
    {
        header = 12;
        EXPECT_EQ(f[10], 0x80);
        int lengths = f[header + 8] - f[header + 9] + 1;
        symbol_count = header + 10 + 2 * lengths;
        symbols = symbol_count + 2;
        int n = f[symbol_count] | (f[symbol_count + 1] << 8);
        index = symbols + 3 * n + (n & 1);
    }
};

TEST_F(Corruption, IntactFilesProbe)
{
    copy("KRvK.rtbw");
    copy("KPvK.rtbw");
    Outcome out = probe({KRVK[0], KRVK[1], KPVK[0], KPVK[1]});
    // The control case: it shows that the positions and the set-up work, so failures in the other
    // tests come from the damage.
    EXPECT_EQ(out.failures, 0);
    EXPECT_EQ(out.errors, "");
}

TEST_F(Corruption, MissingFileIsReportedOnce)
{
    copy("KRvK.rtbw");
    Outcome out = probe({KRVK[0]});
    EXPECT_EQ(out.failures, 0);
    fs::remove(dir / "KRvK.rtbw");
    out = {0, ""};
    testing::internal::CaptureStdout();
    tb_setup_paths(dir.string().c_str());
    testing::internal::GetCapturedStdout();
    // The earlier set-up had registered KRvK; this one starts afresh and finds no file.
    EXPECT_EQ(tb_max_pieces, 0u);
    // registered, then gone before the first probe
    copy("KRvK.rtbw");
    testing::internal::CaptureStdout();
    tb_setup_paths(dir.string().c_str());
    testing::internal::GetCapturedStdout();
    fs::remove(dir / "KRvK.rtbw");
    testing::internal::CaptureStderr();
    int success;
    for (int i = 0; i < 3; i++) {
        TbPosition pos = tb_from_fen(KRVK[i % 2]);
        tb_probe_wdl_ep(&pos, &success);
        EXPECT_EQ(success, 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not find KRvK.rtbw\n");
}

TEST_F(Corruption, TruncatedFilesAreRefusedOnce)
{
    for (const char* name : {"KRvK.rtbw", "KPvK.rtbw"}) {
        std::vector<uint8_t> whole = read_bytes(fs::path(syzygy_dir()) / name);
        const std::vector<std::string>& fens = name[1] == 'R' ? KRVK : KPVK;
        // the files end in 16 bytes that no part uses
        size_t used = whole.size() - 16;
        std::vector<size_t> cuts;
        // Each length within the first 120 bytes is tried, since the headers lie there, then about
        // 37 evenly spread cuts, and last a file that lacks just one used byte.
        for (size_t n = 0; n < 120; n++)
            cuts.push_back(n);
        for (size_t n = 120; n < used; n += used / 37 + 1)
            cuts.push_back(n);
        cuts.push_back(used - 1);
        for (size_t n : cuts) {
            write(name, std::vector<uint8_t>(whole.begin(), whole.begin() + n));
            Outcome out = probe(fens);
            EXPECT_EQ(out.errors, "Corrupted table.\n") << name << " cut at " << n;
            // Two rounds over the positions: 4 failures for KRvK, 8 for KPvK.
            EXPECT_EQ(out.failures, 2 * int(fens.size())) << name << " cut at " << n;
        }
    }
}

TEST_F(Corruption, HostileHeadersAreRefused)
{
    std::vector<uint8_t> whole = read_bytes(fs::path(syzygy_dir()) / "KRvK.rtbw");
    KrvkLayout at(whole);
    // Works on a fresh copy, so each case differs from the intact file by its own change alone.
    auto patched = [&](auto change) {
        std::vector<uint8_t> f = whole;
        change(f);
        return f;
    };
    // Each change aims at a different check. The count's high byte set to 0x20 claims at least
    // 8192 symbols, more than 12-bit symbol numbers can name; 0x7F in the top byte of a 32-bit
    // block number points far past the last block.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"wrong magic", patched([](auto& f) { f[0] ^= 1; })},
        {"pawn flag on a pawnless table", patched([](auto& f) { f[4] |= 2; })},
        {"a piece the material lacks", patched([](auto& f) { f[6] = 0x55; })},
        {"order beyond the groups", patched([](auto& f) { f[5] = 0x07; })},
        {"oversized symbol table", patched([&](auto& f) { f[at.symbol_count + 1] = 0x20; })},
        {"cyclic symbol table",
         patched([&](auto& f) {
             // The three bytes hold two 12-bit symbol numbers. As zeros they make symbol 0 consist
             // of itself twice, so expanding it would never finish.
             size_t s = at.symbols;  // symbol 0 becomes the pair (0, 0)
             f[s] = 0;
             f[s + 1] = 0;
             f[s + 2] = 0;
         })},
        {"block number out of range", patched([&](auto& f) { f[at.index + 3] = 0x7F; })},
        {"code lengths over 64", patched([&](auto& f) { f[at.header + 8] = 70; })},
    };
    copy("KRvK.rtbz");
    for (auto& [what, bytes] : cases) {
        write("KRvK.rtbw", bytes);
        Outcome out = probe(KRVK);
        EXPECT_EQ(out.errors, "Corrupted table.\n") << what;
        EXPECT_EQ(out.failures, 4) << what;
    }
    // An empty file still counts as present: the message is the one for a corrupted table, not for
    // a file that could not be found.
    write("KRvK.rtbw", {});
    Outcome out = probe(KRVK);
    EXPECT_EQ(out.errors, "Corrupted table.\n") << "zero-length file";
    EXPECT_EQ(out.failures, 4);
}

TEST_F(Corruption, BadDtzFileIsReportedOnceAndFailsItsProbes)
{
    // The WDL table stays intact, so the failures below come from the DTZ file.
    copy("KRvK.rtbw");
    std::vector<uint8_t> dtz = read_bytes(fs::path(syzygy_dir()) / "KRvK.rtbz");
    // Cuts 0 and 3 end inside the four-byte magic; size - 17 removes the 16 unused bytes at the
    // end and one used byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(5), size_t(12), size_t(40), dtz.size() - 17}) {
        write("KRvK.rtbz", std::vector<uint8_t>(dtz.begin(), dtz.begin() + cut));
        Outcome out = probe({"8/8/8/8/8/2k5/8/K6R w - - 0 1", "8/8/8/8/8/2k5/8/K6R b - - 0 1"}, true);
        EXPECT_EQ(out.errors, "Corrupted table.\n") << "cut at " << cut;
        EXPECT_EQ(out.failures, 4) << "cut at " << cut;
    }
    fs::remove(dir / "KRvK.rtbz");
    Outcome out = probe({"8/8/8/8/8/2k5/8/K6R w - - 0 1"}, true);
    EXPECT_EQ(out.errors, "");  // a missing DTZ file fails silently
    EXPECT_EQ(out.failures, 2);
}

// Random byte changes in the headers: whatever the probes answer, nothing may crash and a
// refused file is reported once.
TEST_F(Corruption, MutatedHeadersNeverCrash)
{
    // The fixed seed repeats the same sequence of changes in each run, but the time limit, shared
    // by all four files, decides how far it gets.
    std::mt19937 rng(7);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    for (const char* name : {"KPvK.rtbw", "KRvK.rtbw", "KPvK.rtbz", "KRvK.rtbz"}) {
        std::vector<uint8_t> whole = read_bytes(fs::path(syzygy_dir()) / name);
        bool dtz = std::string(name).find(".rtbz") != std::string::npos;
        // DTZ rounds need a good WDL table beside them; for KPvK this also replaces the last
        // mutated copy from the first pass.
        if (dtz)
            copy(std::string(name, 4) + ".rtbw");
        const std::vector<std::string>& fens = name[1] == 'R' ? KRVK : KPVK;
        for (int i = 0; i < 150 && std::chrono::steady_clock::now() < deadline; i++, rounds++) {
            std::vector<uint8_t> f = whole;
            // Overwrites one to three bytes at offsets 4 to 103. The magic before them stays
            // whole, so the damage gets past that first check.
            for (int flips = 1 + int(rng() % 3); flips > 0; flips--)
                f[4 + rng() % 100] = uint8_t(rng());
            write(name, f);
            Outcome out = probe(fens, dtz);
            // The failure count is left open, because a change may hit an unused byte or alter
            // only values.
            EXPECT_TRUE(out.errors == "" || out.errors == "Corrupted table.\n") << out.errors;
        }
        if (dtz)
            fs::remove(dir / (std::string(name, 4) + ".rtbw"));
    }
    // Guards against a pass in which the time ran out before much had been tried.
    EXPECT_GT(rounds, 20);
}

}  // namespace
