// Tunes the open piece-square entries of the hand-crafted evaluation on
// training data: a logistic fit of the evaluation's win probability,
// sigmoid(score / K), to the game results, by full-batch Adam on the linear
// piece-square model, measured again from the evaluation after every round.
//   pst_tuner [-rounds N] [-steps N] [-threads N] [-rate X] [-validation X]
//             [-l2 X] [-min-uses N] [-o params.txt] [-rows FILE] DATA...
// Adam moves every entry at about the same rate whatever its share of the
// positions, so rarely used entries would wander off on noise: a penalty of
// l2 per squared centipawn away from the built-in value holds each entry
// back, and entries used in fewer than min-uses positions keep their value.
// Writes every parameter in "params.txt" form (the engine reads that file at
// start-up) and the 13 tables as rows for the built-in value table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine_setup.h"
#include "pst_model.h"

struct Arguments {
    int rounds = 3, steps = 300, threads = 8;
    float rate = 1.0f, validation = 0.05f;
    double l2 = 1e-8;
    int min_uses = 500;
    const char* params = "params.txt";
    const char* rows = "pst_rows.txt";
    std::vector<const char*> data;
};

static bool parse_arguments(int argc, char** argv, Arguments* a)
{
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg[0] != '-') {
            a->data.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (arg == "-rounds")
            a->rounds = std::atoi(v);
        else if (arg == "-steps")
            a->steps = std::atoi(v);
        else if (arg == "-threads")
            a->threads = std::atoi(v);
        else if (arg == "-rate")
            a->rate = float(std::atof(v));
        else if (arg == "-validation")
            a->validation = float(std::atof(v));
        else if (arg == "-l2")
            a->l2 = std::atof(v);
        else if (arg == "-min-uses")
            a->min_uses = std::atoi(v);
        else if (arg == "-o")
            a->params = v;
        else if (arg == "-rows")
            a->rows = v;
        else
            return false;
    }
    return !a->data.empty() && a->threads >= 1 && a->validation >= 0 && a->validation < 1 && a->l2 >= 0;
}

static double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Mean squared error of positions [first, last) with the entries moved by
// delta; with grad, adds d(mean error)/d(delta) there.
static double model_loss(const PstModel& m, size_t first, size_t last, double k, const std::vector<float>& delta,
                         std::vector<double>* grad, int threads)
{
    std::vector<double> loss(static_cast<size_t>(threads), 0.0);
    std::vector<std::vector<double>> grads(static_cast<size_t>(threads));
    auto work = [&](int t) {
        std::vector<double>& g = grads[size_t(t)];
        if (grad)
            g.assign(delta.size(), 0.0);
        for (size_t i = first + size_t(t); i < last; i += size_t(threads)) {
            const PstPosition& p = m.positions[i];
            double s = sigmoid(pst_model_score(m, p, delta.data()) / k), err = s - p.result;
            loss[size_t(t)] += err * err;
            if (!grad)
                continue;
            double d = 2 * err * s * (1 - s) / k;
            for (uint32_t u = p.first; u < p.first + p.count; u++) {
                const PstUse& use = m.uses[u];
                g[2 * use.entry] += d * use.sign * p.mg_weight;
                g[2 * use.entry + 1] += d * use.sign * p.eg_weight;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& th : pool)
        th.join();
    double total = 0, n = double(std::max<size_t>(last - first, 1));
    for (int t = 0; t < threads; t++) {
        total += loss[size_t(t)];
        if (grad)
            for (size_t i = 0; i < delta.size(); i++)
                (*grad)[i] += grads[size_t(t)][i] / n;
    }
    return total / n;
}

// The scale K of sigmoid(score / K) that fits the current scores best
// (golden-section search; the error is smooth and has one minimum here).
static double fit_scale(const PstModel& m, size_t n, const std::vector<float>& zero, int threads)
{
    double lo = 20, hi = 2000;
    const double r = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 40; i++) {
        double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
        if (model_loss(m, 0, n, a, zero, nullptr, threads) < model_loss(m, 0, n, b, zero, nullptr, threads))
            hi = b;
        else
            lo = a;
    }
    return (lo + hi) / 2;
}

static bool write_params(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    for (int i = 0; i < eval_param_count; i++)
        std::fprintf(f, "fset(\"%s\", %d, %d);\n", eval_params[i].name, score_mg(eval_params[i].packed),
                     score_eg(eval_params[i].packed));
    return std::fclose(f) == 0;
}

static bool write_rows(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    for (int t = 0; t < PST_TABLES; t++) {
        std::fprintf(f, "    // %s\n", pst_table_names[t]);
        for (int rank = 0; rank < 8; rank++) {
            std::fprintf(f, "   ");
            for (int file = 0; file < 8; file++) {
                const EvalParam* p = pst_tables[t][rank * 8 + file];
                std::fprintf(f, " {%4d,%4d},", score_mg(p->packed), score_eg(p->packed));
            }
            std::fprintf(f, "  // rank %d\n", rank + 1);
        }
    }
    return std::fclose(f) == 0;
}

int main(int argc, char** argv)
{
    Arguments a;
    if (!parse_arguments(argc, argv, &a)) {
        std::fprintf(stderr, "usage: pst_tuner [-rounds N] [-steps N] [-threads N] [-rate X] [-validation X]\n"
                             "                 [-l2 X] [-min-uses N] [-o params.txt] [-rows FILE] DATA...\n");
        return 2;
    }
    if (FILE* f = std::fopen("params.txt", "r")) {
        std::fclose(f);
        std::fprintf(stderr, "run this without a params.txt in the working directory\n");
        return 1;
    }
    training_engine_init();
    std::vector<TrainRecord> data;
    for (const char* path : a.data)
        if (!train_file_read(path, &data))
            return 1;

    PstModel m;
    double k = 0;
    const int entries = PST_TABLES * 64;
    // The built-in values, which the penalty measures from.
    std::vector<float> builtin(2 * size_t(entries));
    for (int e = 0; e < entries; e++) {
        builtin[2 * size_t(e)] = float(score_mg(pst_tables[e / 64][e % 64]->packed));
        builtin[2 * size_t(e) + 1] = float(score_eg(pst_tables[e / 64][e % 64]->packed));
    }
    for (int round = 1; round <= a.rounds; round++) {
        pst_model_build(&m, data, a.threads);
        // The tail of the positions (whole games, as the records come) is held out.
        const size_t n = m.positions.size(), train = n - size_t(double(n) * a.validation);
        std::vector<float> delta(2 * size_t(entries), 0.0f);
        if (round == 1) {
            k = fit_scale(m, train, delta, a.threads);
            std::printf("%zu positions (%zu held out), %zu uses of open entries; scale K = %.1f\n", n, n - train,
                        m.uses.size(), k);
        }
        std::printf("round %d: loss %.6f, held out %.6f\n", round, model_loss(m, 0, train, k, delta, nullptr, a.threads),
                    model_loss(m, train, n, k, delta, nullptr, a.threads));
        // Positions of the training part that use each entry.
        std::vector<int> uses(size_t(entries), 0);
        for (size_t i = 0; i < train; i++)
            for (uint32_t u = m.positions[i].first; u < m.positions[i].first + m.positions[i].count; u++)
                uses[m.uses[u].entry]++;
        std::vector<double> mom(delta.size(), 0.0), var(delta.size(), 0.0), grad;
        for (int step = 1; step <= a.steps; step++) {
            grad.assign(delta.size(), 0.0);
            model_loss(m, 0, train, k, delta, &grad, a.threads);
            for (size_t i = 0; i < delta.size(); i++) {
                if (uses[i / 2] < a.min_uses)
                    continue;
                const EvalParam* p = pst_tables[i / 128][i / 2 % 64];
                const int now = i % 2 ? score_eg(p->packed) : score_mg(p->packed);
                grad[i] += 2 * a.l2 * (now + delta[i] - builtin[i]);
                mom[i] = 0.9 * mom[i] + 0.1 * grad[i];
                var[i] = 0.999 * var[i] + 0.001 * grad[i] * grad[i];
                double mh = mom[i] / (1 - std::pow(0.9, step)), vh = var[i] / (1 - std::pow(0.999, step));
                delta[i] -= float(a.rate * mh / (std::sqrt(vh) + 1e-12));
            }
        }
        std::printf("round %d: model loss %.6f, held out %.6f\n", round,
                    model_loss(m, 0, train, k, delta, nullptr, a.threads),
                    model_loss(m, train, n, k, delta, nullptr, a.threads));
        for (int e = 0; e < entries; e++) {
            if (!pst_entry_is_open(e / 64, e % 64))
                continue;
            const EvalParam* p = pst_tables[e / 64][e % 64];
            auto moved = [](int v, float d) { return std::clamp(int(std::lround(v + d)), -200, 200); };
            pst_set(e, moved(score_mg(p->packed), delta[2 * size_t(e)]), moved(score_eg(p->packed), delta[2 * size_t(e) + 1]));
        }
        std::fflush(stdout);
    }
    pst_model_build(&m, data, a.threads);
    const size_t n = m.positions.size(), train = n - size_t(double(n) * a.validation);
    std::vector<float> zero(2 * size_t(entries), 0.0f);
    std::printf("final: loss %.6f, held out %.6f\n", model_loss(m, 0, train, k, zero, nullptr, a.threads),
                model_loss(m, train, n, k, zero, nullptr, a.threads));
    if (!write_params(a.params) || !write_rows(a.rows)) {
        std::fprintf(stderr, "can't write the results\n");
        return 1;
    }
    return 0;
}
