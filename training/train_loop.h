// Minibatch training with Adam on several threads, and the loss of a data
// set. The threads split the first-layer units between them, not the
// samples: each one runs every sample of the batch through its own units,
// so that its share of the weights and of the gradient stays in its cache
// and no gradients need adding up across threads. Only the heads' partial
// sums of each sample are exchanged, through a short chunk of samples.
#pragma once
#include <cstdint>
#include <vector>

#include "train_net.h"

struct TrainOptions {
    int threads = 1;
    int batch = 16384;
    float learning_rate = 0.001f;
    float score_weight = 0.75f;  // target = w * sigmoid(score) + (1 - w) * result
    float beta1 = 0.9f, beta2 = 0.999f, epsilon = 1e-8f;
};

struct Trainer {
    TrainNet* net;
    TrainOptions options;
    WeightArray m, v, grad;  // Adam's moments and the batch's gradient, laid out like the weights
    int64_t steps;
};

void trainer_init(Trainer* tr, TrainNet* net, const TrainOptions& options);
// One pass over data[order[0]], ..., data[order[n - 1]] in batches (the last
// one may be short); returns the mean loss of the samples as they were met.
double trainer_epoch(Trainer* tr, const std::vector<TrainRecord>& data, const uint32_t* order, int64_t n);
// Mean loss of the records from first to last - 1 under the current weights.
double trainer_loss(const Trainer* tr, const std::vector<TrainRecord>& data, int64_t first, int64_t last);
