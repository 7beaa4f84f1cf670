// Match between two engine configurations: game pairs from the same start
// (an opening position and a few random plies), each configuration White in
// one game of the pair, at a fixed node budget or time per move, in several
// worker processes. Prints the running score and, at the end, the score, the
// Elo difference of A over B and its 95% error bar.
//   match -a CONFIG -b CONFIG [-pairs N] [-workers N] [-nodes N] [-time SECONDS]
//         [-seed N] [-openings FILE] [-random-plies N] [-hash MB]
// CONFIG: "hce" (hand-crafted evaluation), "hce:FILE" (with the parameters of
// a file in "params.txt" form), "embedded" or a network file.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "match_stats.h"
#include "selfplay.h"

struct Arguments {
    std::string a, b;
    int64_t pairs = 100;
    int workers = 1;
    uint64_t seed = 1;
    int hash_mb = 16;
    std::string openings = "../shared/testdata/openings.epd";
    SelfPlayOptions play;
};

static bool parse_arguments(int argc, char** argv, Arguments* a)
{
    a->play.nodes = 8000;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        const char* v = argv[i + 1];
        if (arg == "-a")
            a->a = v;
        else if (arg == "-b")
            a->b = v;
        else if (arg == "-pairs")
            a->pairs = std::atoll(v);
        else if (arg == "-workers")
            a->workers = std::atoi(v);
        else if (arg == "-nodes")
            a->play.nodes = std::atoi(v);
        else if (arg == "-time")
            a->play.seconds = float(std::atof(v));
        else if (arg == "-seed")
            a->seed = std::strtoull(v, nullptr, 10);
        else if (arg == "-openings")
            a->openings = v;
        else if (arg == "-random-plies")
            a->play.random_plies = std::atoi(v);
        else if (arg == "-hash")
            a->hash_mb = std::atoi(v);
        else
            return false;
    }
    if (a->play.seconds > 0 && a->play.nodes == 8000)
        a->play.nodes = 0;  // a time per move replaces the default node budget
    return argc % 2 == 1 && !a->a.empty() && !a->b.empty() && a->pairs >= 1 && a->workers >= 1
        && a->play.nodes >= 0 && a->play.seconds >= 0 && (a->play.nodes > 0 || a->play.seconds > 0)
        && a->hash_mb >= 1;
}

// A worker plays the pairs p = k, k + workers, ... and writes one line per
// pair to out: the pair's number and A's result in each of its games.
static int run_worker(const Arguments& a, int k, const std::vector<std::string>& openings, FILE* out)
{
    EngineConfig ca, cb;
    if (!engine_search_init(a.hash_mb) || !engine_config_load(&ca, a.a.c_str())
        || !engine_config_load(&cb, a.b.c_str()))
        return 1;
    std::vector<TrainRecord> unused;
    for (int64_t p = k; p < a.pairs; p += a.workers) {
        // A start whose random plies end the game is drawn again.
        int first = 0, second = 0;
        for (uint64_t attempt = 0;; attempt++) {
            uint64_t seed = selfplay_mix(selfplay_mix(a.seed) ^ uint64_t(p)) + attempt;
            const std::string& fen = openings[selfplay_mix(seed) % openings.size()];
            const EngineConfig* a_white[2] = {&ca, &cb};
            const EngineConfig* b_white[2] = {&cb, &ca};
            first = selfplay_game(fen, seed, a.play, &unused, a_white);
            if (first < 0)
                continue;
            second = 2 - selfplay_game(fen, seed, a.play, &unused, b_white);
            break;
        }
        unused.clear();
        std::fprintf(out, "%lld %d %d\n", (long long)p, first, second);
        std::fflush(out);
    }
    return 0;
}

static void print_summary(const MatchTally& t, bool final)
{
    MatchResult r = match_result(t);
    std::printf("%s%lld games: A %lld wins, %lld draws, %lld losses, score %.1f%%, Elo %+.1f +- %.1f\n",
                final ? "final: " : "", (long long)(2 * t.pairs), (long long)t.wins, (long long)t.draws,
                (long long)t.losses, 100.0 * r.score, r.elo, r.elo_error);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    Arguments a;
    if (!parse_arguments(argc, argv, &a)) {
        std::fprintf(stderr, "usage: match -a CONFIG -b CONFIG [-pairs N] [-workers N] [-nodes N]\n"
                             "             [-time SECONDS] [-seed N] [-openings FILE] [-random-plies N]\n"
                             "             [-hash MB]\n"
                             "CONFIG: hce, hce:FILE (params.txt form), embedded or a network file\n");
        return 2;
    }
    std::vector<std::string> openings = selfplay_openings(a.openings.c_str());
    if (openings.empty()) {
        std::fprintf(stderr, "no opening positions in %s\n", a.openings.c_str());
        return 1;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        return 1;
    }
    for (int k = 0; k < a.workers; k++) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The engine's own messages (network loaded) stay out of the tally.
            std::freopen("/dev/null", "w", stdout);
            std::_Exit(run_worker(a, k, openings, fdopen(fds[1], "w")));
        }
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    MatchTally t;
    long long pair;
    int first, second;
    while (std::fscanf(in, "%lld %d %d", &pair, &first, &second) == 3) {
        match_add_pair(&t, first, second);
        if (t.pairs % 10 == 0)
            print_summary(t, false);
    }
    int failed = 0, status;
    for (pid_t pid; (pid = wait(&status)) > 0;)
        failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    print_summary(t, true);
    if (failed)
        std::fprintf(stderr, "%d workers failed\n", failed);
    return failed ? 1 : 0;
}
