/*
 * Runs Adam over minibatches with a fixed set of threads kept in step by a barrier. For each chunk
 * of a batch the threads build the samples, run their own units forward, then add up the head
 * sums, take the loss slope and run backward. After the batch's last chunk each thread updates the
 * weights of its own units, and thread 0 alone updates the bias they share. trainer_init must come
 * first, once the network has its final size, because the moments and the gradient are sized from
 * the weight block. trainer_loss only reads the network and needs no barrier.
 */
#include "train_loop.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <thread>

void trainer_init(Trainer* tr, TrainNet* net, const TrainOptions& options)
{
    tr->net = net;
    tr->options = options;
    // The calling thread works as thread 0, and slice_start divides by this count, so it has to be
    // at least 1.
    if (tr->options.threads < 1)
        tr->options.threads = 1;
    size_t count = net->block.size();
    tr->m.assign(count, 0.0f);
    tr->v.assign(count, 0.0f);
    tr->grad.assign(count, 0.0f);
    tr->steps = 0;
}

// Samples that pass between the threads' phases at a time.
constexpr int CHUNK = 2048;

// One Adam step on weights first .. first + count - 1 with the batch's
// gradient times scale, which it clears; weights stay within what the file
// format holds. A weight that no sample has reached has zero moments and
// keeps its value. Written without branches so that it vectorises.
static void adam_steps(Trainer* tr, int64_t first, int count, float scale, float rate)
{
    const TrainOptions& o = tr->options;
    float* __restrict w = tr->net->block.data() + first;
    float* __restrict g = tr->grad.data() + first;
    float* __restrict m = tr->m.data() + first;
    float* __restrict v = tr->v.data() + first;
    for (int k = 0; k < count; k++) {
        const float gk = g[k] * scale;
        g[k] = 0;
        m[k] = o.beta1 * m[k] + (1 - o.beta1) * gk;
        v[k] = o.beta2 * v[k] + (1 - o.beta2) * gk * gk;
        // The bias correction of both moments is already folded into rate, so m and v are used raw
        // here.
        const float x = w[k] - rate * m[k] / (std::sqrt(v[k]) + o.epsilon);
        w[k] = x > TRAIN_WEIGHT_LIMIT ? TRAIN_WEIGHT_LIMIT : x < -TRAIN_WEIGHT_LIMIT ? -TRAIN_WEIGHT_LIMIT : x;
    }
}

// Adam on the weights of units [k0, k1): their first-layer column and their
// head weights.
static void adam_units(Trainer* tr, int k0, int k1, float scale, float rate)
{
    const Network& n = tr->net->net;
    const int h1 = n.hidden1, rows = n.inputs + n.extra_inputs;
    const int64_t w2 = n.W2 - n.weights;
    for (int f = 0; f < rows; f++)
        adam_steps(tr, int64_t(f) * h1 + k0, k1 - k0, scale, rate);
    for (int head = 0; head < 3; head++)
        adam_steps(tr, w2 + head * h1 + k0, k1 - k0, scale, rate);
}

// First unit of thread t's share, in whole cache lines where the width allows.
static int slice_start(int h1, int t, int threads)
{
    if (t >= threads)
        return h1;
    // One thread's end is the next one's start, so the shares leave no gap and never overlap. With
    // 640 units and 3 threads the starts are 0, 208 (40 * 1 / 3 = 13 lines of 16) and 416; 100
    // units split at 33 and 66.
    return h1 % 16 ? h1 * t / threads : h1 / 16 * t / threads * 16;
}

double trainer_epoch(Trainer* tr, const std::vector<TrainRecord>& data, const uint32_t* order, int64_t n)
{
    const int threads = tr->options.threads;
    const int h1 = tr->net->net.hidden1;
    const int64_t batch = tr->options.batch;
    const int64_t bias = tr->net->net.params + 1 - tr->net->net.weights;
    std::vector<TrainSample> samples(CHUNK);
    std::vector<float> sums(size_t(CHUNK) * threads * 3);  // [sample][thread][head]
    // The bias feeds every unit, so each thread gathers its part in a slot of its own and thread 0
    // merges them.
    std::vector<float> bias_grad(size_t(threads), 0.0f);
    double loss = 0;
    std::barrier sync(threads);
    auto work = [&](int t) {
        const int k0 = slice_start(h1, t, threads), k1 = slice_start(h1, t + 1, threads);
        // Sample j's sums of units k0 .. k1 - 1 at acc[j * width + k].
        const int width = k1 - k0;
        // The additional k1 floats are needed because k counts from k0, not from 0, within each
        // sample's stretch.
        std::vector<float> acc(size_t(CHUNK) * size_t(width) + size_t(k1));
        const Network& net = tr->net->net;
        int64_t step = tr->steps;
        for (int64_t first = 0; first < n; first += batch) {
            const int64_t last = std::min(n, first + batch);
            for (int64_t c = first; c < last; c += CHUNK) {
                const int size = int(std::min<int64_t>(CHUNK, last - c));
                for (int j = t; j < size; j += threads)
                    train_sample_from_record(&data[order[c + j]], tr->options.score_weight, &samples[size_t(j)]);
                // Every thread reads all samples of the chunk next, including those the others
                // built.
                sync.arrive_and_wait();
                for (int j = 0; j < size; j++)
                    train_net_forward_units(net, &samples[size_t(j)], k0, k1, acc.data() + size_t(j) * width,
                                            &sums[(size_t(j) * threads + t) * 3]);
                // The totals below need the partial sums of all threads.
                sync.arrive_and_wait();
                for (int j = 0; j < size; j++) {
                    // Every thread adds the partial sums in the same order.
                    float total[3] = {0, 0, 0};
                    for (int u = 0; u < threads; u++)
                        for (int head = 0; head < 3; head++)
                            total[head] += sums[(size_t(j) * threads + u) * 3 + head];
                    double sample_loss;
                    const TrainSample* s = &samples[size_t(j)];
                    float d_out = train_loss_slope(s, train_net_blend(s, total), &sample_loss);
                    if (t == 0)
                        loss += sample_loss;
                    bias_grad[size_t(t)] += train_net_backward_units(net, s, d_out, k0, k1,
                                                                     acc.data() + size_t(j) * width, tr->grad.data());
                }
                // Only now may samples and sums be overwritten by the next chunk, or the threads'
                // bias parts be merged.
                sync.arrive_and_wait();
            }
            step++;
            const TrainOptions& o = tr->options;
            const double c1 = 1.0 - std::pow(double(o.beta1), double(step));
            const double c2 = 1.0 - std::pow(double(o.beta2), double(step));
            // In step 1 with the default betas c1 = 0.1 and c2 = 0.001, so the rate is 0.316 times
            // the learning rate; m / sqrt(v) is then about 3.16 in size, and the weight moves by
            // about the learning rate. Dividing by the real batch size makes a short last batch a
            // mean too.
            const float rate = float(o.learning_rate * std::sqrt(c2) / c1), scale = 1.0f / float(last - first);
            adam_units(tr, k0, k1, scale, rate);
            if (t == 0) {
                for (float& g : bias_grad) {
                    tr->grad[size_t(bias)] += g;
                    g = 0;
                }
                adam_steps(tr, bias, 1, scale, rate);
            }
            // Keeps the next batch's forward pass from reading weights or a bias that are still
            // being updated.
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& th : pool)
        th.join();
    // Each thread counted steps in a local copy, so the batches are added once here, rounded up:
    // 40000 samples in batches of 16384 make 3.
    tr->steps += (n + batch - 1) / batch;
    return n ? loss / double(n) : 0.0;
}

double trainer_loss(const Trainer* tr, const std::vector<TrainRecord>& data, int64_t first, int64_t last)
{
    const int threads = tr->options.threads;
    std::vector<double> loss(size_t(threads), 0.0);
    // Threads take every threads-th record and add into their own slot, so nothing is shared but
    // read-only data.
    auto work = [&](int t) {
        std::vector<float> acc(size_t(tr->net->net.hidden1));
        for (int64_t i = first + t; i < last; i += threads) {
            TrainSample s;
            train_sample_from_record(&data[size_t(i)], tr->options.score_weight, &s);
            float p = train_sigmoid(train_net_output(tr->net, &s, acc.data()));
            loss[size_t(t)] += double(p - s.target) * (p - s.target);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& th : pool)
        th.join();
    double total = 0;
    for (double x : loss)
        total += x;
    return last > first ? total / double(last - first) : 0.0;
}
