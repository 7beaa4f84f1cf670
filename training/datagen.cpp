// Self-play data generator: several worker processes (the search state is
// global, so one search per process), each playing its own games into its
// own file PREFIX-K.data, while this process shows the running totals.
//   datagen -o PREFIX [-workers N] [-games N] [-nodes N] [-seed N]
//           [-openings FILE] [-random-plies N] [-eval embedded|hce|FILE]
//           [-hash MB]
// -eval chooses the evaluation of the engine that plays: the built-in
// network, the hand-crafted evaluation or a network file.
// Every game follows from the seed, the worker and the game's number, so a
// run stopped and started again with the same arguments goes on where it
// stopped: each worker counts the games its file holds and plays the next.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine_search.h"
#include "engine_setup.h"
#include "selfplay.h"

struct Arguments {
    std::string prefix;
    int workers = 1;
    int64_t games = 1000;  // per worker
    uint64_t seed = 1;
    std::string openings = "../shared/testdata/openings.epd";
    std::string network = "embedded";  // or "hce", or a network file
    int hash_mb = 16;
    SelfPlayOptions play;
};

static bool parse_arguments(int argc, char** argv, Arguments* a)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        const char* v = argv[i + 1];
        if (arg == "-o")
            a->prefix = v;
        else if (arg == "-workers")
            a->workers = std::atoi(v);
        else if (arg == "-games")
            a->games = std::atoll(v);
        else if (arg == "-nodes")
            a->play.nodes = std::atoi(v);
        else if (arg == "-seed")
            a->seed = std::strtoull(v, nullptr, 10);
        else if (arg == "-openings")
            a->openings = v;
        else if (arg == "-random-plies")
            a->play.random_plies = std::atoi(v);
        else if (arg == "-eval")
            a->network = v;
        else if (arg == "-hash")
            a->hash_mb = std::atoi(v);
        else
            return false;
    }
    return argc % 2 == 1 && !a->prefix.empty() && a->workers >= 1 && a->games >= 0 && a->play.nodes > 0
        && a->hash_mb >= 1;
}

static std::string worker_file(const Arguments& a, int k)
{
    return a.prefix + "-" + std::to_string(k) + ".data";
}

// A worker: the games of its file from the first one it lacks up to the target.
static int run_worker(const Arguments& a, int k, const std::vector<std::string>& openings)
{
    TrainWriter w;
    std::string path = worker_file(a, k);
    if (!train_writer_open(&w, path.c_str()))
        return 1;
    EngineConfig config;
    if (!engine_search_init(a.hash_mb) || !engine_config_load(&config, a.network.c_str()))
        return 1;
    engine_config_use(&config);
    std::vector<TrainRecord> game;
    for (int64_t g = w.games; g < a.games; g++) {
        // A game that keeps no position is drawn again, so the file's game
        // count stays the number of the next game.
        game.clear();
        for (uint64_t attempt = 0; game.empty(); attempt++) {
            uint64_t seed = selfplay_mix(selfplay_mix(selfplay_mix(a.seed) ^ uint64_t(k)) ^ uint64_t(g)) + attempt;
            const std::string& fen = openings[selfplay_mix(seed) % openings.size()];
            selfplay_game(fen, seed, a.play, &game);
        }
        if (!train_writer_append(&w, game.data(), int64_t(game.size()))) {
            std::fprintf(stderr, "can't write %s\n", path.c_str());
            return 1;
        }
    }
    train_writer_close(&w);
    return 0;
}

// Records and games of a worker's file, reading only what was added since.
struct Tally {
    int64_t records = 0, games = 0;
};

static void count_new(const std::string& path, Tally* t)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_size < TRAIN_HEADER_BYTES)
        return;
    int64_t records = (int64_t(st.st_size) - TRAIN_HEADER_BYTES) / int64_t(sizeof(TrainRecord));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    std::fseek(f, long(TRAIN_HEADER_BYTES + t->records * int64_t(sizeof(TrainRecord))), SEEK_SET);
    TrainRecord r;
    while (t->records < records && std::fread(&r, sizeof r, 1, f) == 1) {
        t->records++;
        t->games += (r.flags & TRAIN_GAME_START) != 0;
    }
    std::fclose(f);
}

int main(int argc, char** argv)
{
    Arguments a;
    if (!parse_arguments(argc, argv, &a)) {
        std::fprintf(stderr, "usage: datagen -o PREFIX [-workers N] [-games N] [-nodes N] [-seed N]\n"
                             "               [-openings FILE] [-random-plies N] [-eval embedded|hce|FILE]\n"
                             "               [-hash MB]\n");
        return 2;
    }
    std::vector<std::string> openings = selfplay_openings(a.openings.c_str());
    if (openings.empty()) {
        std::fprintf(stderr, "no opening positions in %s\n", a.openings.c_str());
        return 1;
    }
    std::vector<pid_t> children;
    for (int k = 0; k < a.workers; k++) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0)
            std::_Exit(run_worker(a, k, openings));
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        children.push_back(pid);
    }
    std::vector<Tally> tallies(size_t(a.workers));
    for (int k = 0; k < a.workers; k++)
        count_new(worker_file(a, k), &tallies[size_t(k)]);
    int64_t start_records = 0;
    for (const Tally& t : tallies)
        start_records += t.records;
    auto start = std::chrono::steady_clock::now();
    int running = a.workers, failed = 0;
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        int status;
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0; running--)
            failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        int64_t records = 0, games = 0;
        for (int k = 0; k < a.workers; k++) {
            count_new(worker_file(a, k), &tallies[size_t(k)]);
            records += tallies[size_t(k)].records;
            games += tallies[size_t(k)].games;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("games %lld of %lld, positions %lld, %.0f positions/s\n", (long long)games,
                    (long long)(a.games * a.workers), (long long)records, double(records - start_records) / seconds);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
