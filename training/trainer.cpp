// Trains the evaluation network on self-play data files and writes it in the
// engine's network format after every epoch.
//   trainer [-o FILE] [-init FILE] [-epochs N] [-threads N] [-batch N]
//           [-lr X] [-lr-decay X] [-score-weight X] [-validation X] [-seed N]
//           [-shared 0|1] DATA...
// The validation set is the tail of the data (from a game start on), so no
// game has positions on both sides.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine_setup.h"
#include "train_loop.h"

struct Arguments {
    const char* out = "trained.nn";
    const char* init = nullptr;
    int epochs = 10;
    float lr_decay = 0.85f;
    float validation = 0.05f;
    uint32_t seed = 1;
    bool shared = false;
    TrainOptions train;
    std::vector<const char*> data;
};

// Options and data files may come in any order, and an option given twice keeps its last value.
// Returns false for an unknown option, one without a value, or a value out of range.
static bool parse_arguments(int argc, char** argv, Arguments* a)
{
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        const char* v = has_value ? argv[i + 1] : "";
        if (arg[0] != '-') {
            a->data.push_back(argv[i]);
            continue;
        }
        if (!has_value)
            return false;
        // The value is taken here whatever it looks like, so the loop won't read it as a data
        // file: in "-epochs 3 games" only "games" is one.
        i++;
        if (arg == "-o")
            a->out = v;
        else if (arg == "-init")
            a->init = v;
        else if (arg == "-epochs")
            a->epochs = std::atoi(v);
        else if (arg == "-threads")
            a->train.threads = std::atoi(v);
        else if (arg == "-batch")
            a->train.batch = std::atoi(v);
        else if (arg == "-lr")
            a->train.learning_rate = float(std::atof(v));
        else if (arg == "-lr-decay")
            a->lr_decay = float(std::atof(v));
        else if (arg == "-score-weight")
            a->train.score_weight = float(std::atof(v));
        else if (arg == "-validation")
            a->validation = float(std::atof(v));
        else if (arg == "-seed")
            a->seed = uint32_t(std::strtoul(v, nullptr, 10));
        else if (arg == "-shared")
            a->shared = std::atoi(v) != 0;
        else
            return false;
    }
    // Text that is not a number reads as 0, which fails for threads and batch but is a valid count
    // of epochs.
    return !a->data.empty() && a->epochs >= 0 && a->train.threads >= 1 && a->train.batch >= 1
        && a->validation >= 0 && a->validation < 1 && a->train.score_weight >= 0 && a->train.score_weight <= 1;
}

// First record of the validation tail: the first game start at or after the cut.
static int64_t validation_start(const std::vector<TrainRecord>& data, float fraction)
{
    // With 1000 records and a fraction of 0.05 the cut is at 950; if the next game starts at 980,
    // the tail is 980 to 999. When no game starts from the cut on, the result is n and the tail is
    // empty.
    int64_t n = int64_t(data.size()), i = n - int64_t(double(n) * fraction);
    if (fraction <= 0)
        return n;
    while (i < n && !(data[size_t(i)].flags & TRAIN_GAME_START))
        i++;
    return i;
}

int main(int argc, char** argv)
{
    Arguments a;
    if (!parse_arguments(argc, argv, &a)) {
        std::fprintf(stderr,
                     "usage: trainer [-o FILE] [-init FILE] [-epochs N] [-threads N] [-batch N] [-lr X]\n"
                     "               [-lr-decay X] [-score-weight X] [-validation X] [-seed N]\n"
                     "               [-shared 0|1] DATA...\n");
        return 2;
    }
    // The engine has to be set up before a network is loaded or a position encoded.
    training_engine_init();
    std::vector<TrainRecord> data;
    for (const char* path : a.data)
        if (!train_file_read(path, &data))
            return 1;
    TrainNet net;
    if (a.init) {
        if (!train_net_load(&net, a.init)) {
            std::fprintf(stderr, "can't use %s as a starting network\n", a.init);
            return 1;
        }
    } else {
        train_net_init(&net, 640, a.seed);
    }
    // Must come before trainer_init, because the added rows change the size of the weight block,
    // and before the encoding is set, because they change the input count.
    if (a.shared)
        train_net_add_shared_rows(&net);
    // Loading leaves the engine with the inputs of the file and a new network never touches it, so
    // this is needed in both cases before the first sample is made.
    train_net_use_encoding(&net);

    const int64_t split = validation_start(data, a.validation);
    std::printf("%zu positions: %lld for training, %lld for validation; %d threads\n", data.size(),
                (long long)split, (long long)(int64_t(data.size()) - split), a.train.threads);
    if (split == 0) {
        std::fprintf(stderr, "no positions left for training\n");
        return 1;
    }
    Trainer tr;
    // tr keeps a pointer to net, so net has to live as long and keep its size; the options are
    // copied.
    trainer_init(&tr, &net, a.train);
    // The loss before any step, a baseline for the epochs; it does not count towards best.
    std::printf("epoch 0: validation loss %.6f\n", trainer_loss(&tr, data, split, int64_t(data.size())));
    // Infinity lets any finite loss of the first epoch count as the best.
    double best = HUGE_VAL;
    std::fflush(stdout);

    // Holds indexes below split only, so the validation tail never reaches the training pass.
    std::vector<uint32_t> order(static_cast<size_t>(split));
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937 rng(a.seed);
    for (int epoch = 1; epoch <= a.epochs; epoch++) {
        // Each epoch shuffles the order the last one left, with one generator running on, so the
        // orders differ between epochs but follow from the seed.
        std::shuffle(order.begin(), order.end(), rng);
        auto start = std::chrono::steady_clock::now();
        double train_loss = trainer_epoch(&tr, data, order.data(), split);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Measured after the epoch's updates, whereas the training loss was gathered while the
        // weights were still moving, so the two do not describe the same weights.
        double validation_loss = trainer_loss(&tr, data, split, int64_t(data.size()));
        std::printf("epoch %d: training loss %.6f, validation loss %.6f, rate %.6g, %.0f positions/s\n", epoch,
                    train_loss, validation_loss, double(tr.options.learning_rate), double(split) / seconds);
        std::fflush(stdout);
        // The file holds the network of the lowest validation loss so far.
        if (validation_loss < best && !train_net_save(&net, a.out)) {
            std::fprintf(stderr, "can't write %s\n", a.out);
            return 1;
        }
        // A NaN loss compares as false both above and here, so it neither replaces the file nor
        // changes best.
        best = std::min(best, validation_loss);
        // Changes the trainer's own copy, which the next epoch reads: by default 0.001, then
        // 0.00085, then 0.0007225. Adam's moments and step count carry on across epochs.
        tr.options.learning_rate *= a.lr_decay;
    }
    return 0;
}
