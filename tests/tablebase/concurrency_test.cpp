#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "tablebase/tb_probe.h"
#include "tablebase/tbcore.h"
#include "tb_test_util.h"

namespace fs = std::filesystem;

namespace {

// Sixteen threads probe the same unloaded tables at once: every value agrees with the
// golden file, every table ends up loaded, and the table whose file vanished after the
// set-up is reported once.
TEST(Concurrency, SixteenThreadsLoadEachTableOnce)
{
    tb_test_init();
    fs::path dir = fs::temp_directory_path() / ("ormick_tb_threads_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(syzygy_dir())) {
        // Links where the system has them, writable copies elsewhere.
        fs::path to = dir / entry.path().filename();
        std::error_code ec;
        fs::create_symlink(entry.path(), to, ec);
        if (ec) {
            fs::copy_file(entry.path(), to);
            fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    testing::internal::CaptureStdout();
    tb_setup_paths(dir.string().c_str());
    testing::internal::GetCapturedStdout();
    fs::remove(dir / "KRvK.rtbw");

    std::vector<GoldenEntry> golden = read_golden();
    std::vector<TbPosition> positions;
    std::vector<int> expected;
    for (const GoldenEntry& g : golden) {
        TbPosition pos = tb_from_fen(g.fen);
        positions.push_back(pos);
        expected.push_back(g.wdl);
    }
    const TbPosition krvk = tb_from_fen("8/8/8/8/8/2k5/8/K6R w - - 0 1");
    std::atomic<int> ready{0}, mismatches{0}, krvk_answers{0};
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; t++)
        threads.emplace_back([&, t] {
            ready++;
            while (ready.load() < 16)
                std::this_thread::yield();
            for (size_t k = 0; k < positions.size(); k++) {
                size_t i = (k * 7 + size_t(t) * 131) % positions.size();  // each thread its own order
                int success;
                int v = tb_probe_wdl_ep(&positions[i], &success);
                // positions that need KRvK fail now; every other value must agree
                if (success && v != expected[i])
                    mismatches++;
            }
            int success;
            tb_probe_wdl_ep(&krvk, &success);
            krvk_answers += success != 0;
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not find KRvK.rtbw\n");
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(krvk_answers.load(), 0);
    int ready_tables = 0;
    for (auto* list : {&tb_piece_tables, &tb_pawn_tables})
        for (TbTable* table : *list)
            ready_tables += table->state.load() == TB_READY;
    EXPECT_EQ(ready_tables, 40);
    tb_setup_paths("");
    fs::remove_all(dir);
}

}  // namespace
