#include "eval/nn_eval.h"

#include <immintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/eval_cache.h"
#include "eval/exp_log.h"
#include "eval/network.h"
#include "frontend/settings.h"
#include "platform/memory.h"
#include "platform/random.h"
#include "search/thread_data.h"

// The AVX2 build sums with fused multiply-adds; the others multiply and add
// separately so that they agree bit for bit.
#if defined(__AVX2__) && defined(__FMA__)
#define NN_FUSED 1
#endif

// The four lane totals of a . b[h] for H heads over the same a, in one pass
// so that the heads' separate chains of adds overlap: lane j sums the products
// at k + j (and, in blocks of 8, a second set of lanes those at k + 4 + j,
// added at the end).
#ifdef NN_FUSED
template <int H>
static inline void lane_sums(const float* a, const float* const* b, int n, __m128* out)
{
    if (n % 8 == 0) {
        __m256 acc[H];
        for (int h = 0; h < H; h++)
            acc[h] = _mm256_setzero_ps();
        for (int k = 0; k < n; k += 8) {
            __m256 x = _mm256_loadu_ps(a + k);
            for (int h = 0; h < H; h++)
                acc[h] = _mm256_fmadd_ps(x, _mm256_loadu_ps(b[h] + k), acc[h]);
        }
        for (int h = 0; h < H; h++)
            out[h] = _mm_add_ps(_mm256_castps256_ps128(acc[h]), _mm256_extractf128_ps(acc[h], 1));
        return;
    }
    for (int h = 0; h < H; h++)
        out[h] = _mm_setzero_ps();
    for (int k = 0; k < n; k += 4) {
        __m128 x = _mm_loadu_ps(a + k);
        for (int h = 0; h < H; h++)
            out[h] = _mm_fmadd_ps(x, _mm_loadu_ps(b[h] + k), out[h]);
    }
}
#else
// Weights on 16-byte boundaries let each multiply take them straight from memory.
template <bool Aligned>
static inline __m128 load_b(const float* p)
{
    return Aligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}

template <int H, bool Aligned>
static inline void sse_lane_sums(const float* a, const float* const* b, int n, __m128* out)
{
    if (n % 8 == 0) {
        __m128 lo[H], hi[H];
        for (int h = 0; h < H; h++)
            lo[h] = hi[h] = _mm_setzero_ps();
        for (int k = 0; k < n; k += 8) {
            __m128 x = _mm_loadu_ps(a + k), y = _mm_loadu_ps(a + k + 4);
            for (int h = 0; h < H; h++) {
                lo[h] = _mm_add_ps(lo[h], _mm_mul_ps(x, load_b<Aligned>(b[h] + k)));
                hi[h] = _mm_add_ps(hi[h], _mm_mul_ps(y, load_b<Aligned>(b[h] + k + 4)));
            }
        }
        for (int h = 0; h < H; h++)
            out[h] = _mm_add_ps(lo[h], hi[h]);
        return;
    }
    for (int h = 0; h < H; h++)
        out[h] = _mm_setzero_ps();
    for (int k = 0; k < n; k += 4) {
        __m128 x = _mm_loadu_ps(a + k);
        for (int h = 0; h < H; h++)
            out[h] = _mm_add_ps(out[h], _mm_mul_ps(x, load_b<Aligned>(b[h] + k)));
    }
}

template <int H>
static inline void lane_sums(const float* a, const float* const* b, int n, __m128* out)
{
    uintptr_t addresses = 0;
    for (int h = 0; h < H; h++)
        addresses |= reinterpret_cast<uintptr_t>(b[h]);
    if ((addresses & 15) == 0)
        sse_lane_sums<H, true>(a, b, n, out);
    else
        sse_lane_sums<H, false>(a, b, n, out);
}
#endif

static float lanes_in_order(__m128 v)
{
    float s[4];
    _mm_storeu_ps(s, v);
    return ((s[0] + s[1]) + s[2]) + s[3];
}

// Head 0 of a one-layer network adds its lane totals the other way round.
static float lanes_head0(__m128 v, int n)
{
    float s[4];
    _mm_storeu_ps(s, v);
    return n % 8 == 0 ? ((s[2] + s[3]) + s[1]) + s[0] : ((s[0] + s[1]) + s[2]) + s[3];
}

float dot_f32(const float* a, const float* b, int n)
{
    __m128 v;
    lane_sums<1>(a, &b, n, &v);
    return lanes_in_order(v);
}

static inline float leaky(float x)
{
    return x < 0.0f ? x * 0.0625f : x;
}

int nn_output_to_cp(float out)
{
    float p = float(1.0 / (engine_exp(-double(out)) + 1.0));
    if (p < 0.00001)
        return -1919;
    if (p > 0.99999)
        return 1919;
    return int(engine_log(1.0 / p - 1.0) * -166.6666717529297);
}

static int clamp(int d, int limit)
{
    return d < -limit ? -limit : d > limit ? limit : d;
}

int nn_encode(const Position* pos, int16_t* features, int16_t* bucket)
{
    const int us = pos->side_to_move, them = us ^ 1;
    int mirror[2];
    for (int c = 0; c < 2; c++)
        mirror[c] = ((pos->king_square[c] & 7) < 4 ? 7 : 0) ^ rank_flip[us];
    *bucket = mirror[0] != mirror[1] && network.inputs >= 1792;
    const uint64_t pawns[2] = {pos->pieces[W_PAWN], pos->pieces[B_PAWN]};
    int n = 0;
    for (int side : {us, them}) {
        const int base = (*bucket ? 896 : 0) + (side == them ? 448 : 0), m = mirror[side];
        if (pos->king_square[side] < 64)
            features[n++] = int16_t(base + (pos->king_square[side] ^ m));
        for (int type = PAWN; type <= QUEEN; type++)
            for (uint64_t b = pos->pieces[piece_code(side, type)]; b;)
                features[n++] = int16_t(base + type * 64 + (pop_lsb(&b) ^ m));
        for (uint64_t b = pawns[side]; b;) {
            int sq = pop_lsb(&b);
            if (!(passed_pawn_span[side][sq] & pawns[side ^ 1]))
                features[n++] = int16_t(base + 6 * 64 + (sq ^ m));
        }
    }
    if (network.kind >= 536) {
        static const int centre[6] = {0, 5, 13, 18, 23, 28}, limit[6] = {0, 5, 2, 2, 2, 2};
        for (int type = PAWN; type <= QUEEN; type++) {
            int d = popcount64(pos->pieces[piece_code(us, type)]) - popcount64(pos->pieces[piece_code(them, type)]);
            features[n++] = int16_t(network.inputs + centre[type] + clamp(d, limit[type]));
        }
    } else if (network.extra_inputs > 31) {
        int d = pos->non_pawn_material[us] - pos->non_pawn_material[them];
        features[n++] = int16_t(network.inputs + 16 + clamp(d, 13));
    }
    return n;
}

static bool buffers_fit(const NetWork* nw)
{
    return nw->nn_acc && nw->nn_hidden1 == network.hidden1 && nw->nn_hidden2 == network.hidden2;
}

// The network area's buffers from one block of 3 hidden1 + hidden2 floats,
// every saved sum empty; a block's first buffers draw its noise seed.
static void use_buffers(NetWork* nw, float* block, int h1, int h2)
{
    bool first = nw->nn_hidden1 == 0;
    nw->nn_acc = block;
    nw->nn_saved[0].acc = block + h1;
    nw->nn_saved[1].acc = block + 2 * h1;
    nw->nn_layer2 = h2 > 3 ? block + 3 * h1 : nullptr;
    nw->nn_hidden1 = h1;
    nw->nn_hidden2 = h2;
    std::memset(nw->nn_marks, 0, sizeof nw->nn_marks);
    for (NetAccumulator& s : nw->nn_saved)
        s.network = 0;
    if (first)
        nw->nn_noise_seed = uint32_t(engine_rand());
}

bool nn_make_buffers(NetWork* nw)
{
    const int h1 = network.hidden1, h2 = network.hidden2;
    if (!h1 || buffers_fit(nw))
        return true; // no network yet: its load makes them
    aligned_block_free(nw->nn_acc);
    nw->nn_acc = nullptr;
    size_t bytes = (size_t(3 * h1 + h2) * sizeof(float) + 63) & ~size_t(63);
    float* block = static_cast<float*>(aligned_block_alloc(64, bytes));
    if (!block)
        return false;
    use_buffers(nw, block, h1, h2);
    return true;
}

void nn_make_all_buffers()
{
    // A search thread whose block is left without them does not search
    // (search_threads_set); the game block is then evaluated otherwise.
    for (ThreadData* td : thread_data)
        if (td)
            nn_make_buffers(&td->eval_work.net);
    if (game_data)
        nn_make_buffers(&game_data->eval_work.net);
}

void nn_keep_buffers(NetWork* nw, const NetWork* old)
{
    if (old->nn_acc)
        use_buffers(nw, old->nn_acc, old->nn_hidden1, old->nn_hidden2);
}

void nn_free_buffers(NetWork* nw)
{
    aligned_block_free(nw->nn_acc);
    nw->nn_acc = nw->nn_layer2 = nullptr;
    nw->nn_saved[0].acc = nw->nn_saved[1].acc = nullptr;
    nw->nn_saved[0].network = nw->nn_saved[1].network = 0;
    nw->nn_hidden1 = nw->nn_hidden2 = 0;
}

// The first layer works on blocks of units held in registers: each block
// starts from the saved sums (or the bias), subtracts and adds the W1 rows in
// list order, is stored back and rectified, so every unit sees the same
// sequence of single-precision operations as one row at a time would give.
struct Sse {
    typedef __m128 V;
    static constexpr int width = 4;
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static V load_row(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V x) { _mm_storeu_ps(p, x); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V set(float x) { return _mm_set1_ps(x); }
    static V leaky(V x)
    {
        V negative = _mm_cmplt_ps(x, _mm_setzero_ps());
        return _mm_or_ps(_mm_and_ps(negative, _mm_mul_ps(x, set(0.0625f))), _mm_andnot_ps(negative, x));
    }
};

// W1 rows on 16-byte boundaries: without AVX only an aligned load can be
// folded into the add.
struct SseAlignedRows : Sse {
    static V load_row(const float* p) { return _mm_load_ps(p); }
};

#ifdef __AVX2__
struct Avx {
    typedef __m256 V;
    static constexpr int width = 8;
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static V load_row(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V x) { _mm256_storeu_ps(p, x); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V set(float x) { return _mm256_set1_ps(x); }
    static V leaky(V x) { return _mm256_blendv_ps(x, _mm256_mul_ps(x, set(0.0625f)), x); }
};
typedef Avx Wide;
typedef Avx WideAlignedRows;
#else
typedef Sse Wide;
typedef SseAlignedRows WideAlignedRows;
#endif

struct RowUpdate {
    const float* start;       // sums to start from; nullptr: the bias
    const float* const* sub;  // W1 rows to subtract, then
    int sub_count;
    const float* const* add;  // W1 rows to add
    int add_count;
};

// Units k, k + 1, ... in blocks of R registers; returns the first unit left over.
template <typename S, int R>
static int update_units(const RowUpdate& u, float* sums, float* out, int k, int h1)
{
    for (; k + S::width * R <= h1; k += S::width * R) {
        typename S::V r[R];
        for (int j = 0; j < R; j++)
            r[j] = u.start ? S::load(u.start + k + j * S::width) : S::set(network.params[1]);
        for (int i = 0; i < u.sub_count; i++) {
            const float* row = u.sub[i] + k;
            for (int j = 0; j < R; j++)
                r[j] = S::sub(r[j], S::load_row(row + j * S::width));
        }
        for (int i = 0; i < u.add_count; i++) {
            const float* row = u.add[i] + k;
            for (int j = 0; j < R; j++)
                r[j] = S::add(r[j], S::load_row(row + j * S::width));
        }
        for (int j = 0; j < R; j++) {
            S::store(sums + k + j * S::width, r[j]);
            S::store(out + k + j * S::width, S::leaky(r[j]));
        }
    }
    return k;
}

static void update_first_layer(const RowUpdate& u, float* sums, float* out, int h1)
{
    // Rows start every h1 floats (a multiple of 4) from W1.
    bool aligned = (reinterpret_cast<uintptr_t>(network.W1) & 15) == 0;
    int k = aligned ? update_units<WideAlignedRows, 8>(u, sums, out, 0, h1) : update_units<Wide, 8>(u, sums, out, 0, h1);
    update_units<Sse, 1>(u, sums, out, k, h1);  // a width that is not a multiple of the block
}

// First-layer sums of the current inputs, from the saved record of this side
// to move when the position is close to it, else from the bias; the saved
// record then holds the new sums, and nn_acc their rectified values.
static void first_layer(NetWork* nw, NetAccumulator* s, uint64_t occupied, int ply)
{
    const int n = nw->nn_count;
    const int16_t* f = nw->nn_features;
    const float* W1 = network.W1;
    const int h1 = network.hidden1;
    // Row addresses are worked out once, not once per block of units.
    const float* removed[NN_MAX_FEATURES];
    const float* added[NN_MAX_FEATURES];
    RowUpdate u = {nullptr, removed, 0, added, 0};
    if (std::abs(n - s->count) <= 8 && popcount64(occupied ^ s->occupied) <= 8 && nw->nn_bucket == s->bucket
        && ply >= 2 && s->network == network.id) {
        // Inputs in both lists stay as they are. The lists are built without
        // branches (a row is written, and kept only when it counts): which
        // inputs changed is not predictable.
        uint8_t* marks = nw->nn_marks;
        u.start = s->acc;
        for (int i = 0; i < n; i++)
            marks[f[i]] = 254;
        for (int i = 0; i < s->count; i++) {
            int g = s->features[i];
            removed[u.sub_count] = W1 + g * h1;
            u.sub_count += !marks[g];
            marks[g] = 0;
        }
        for (int i = 0; i < n; i++) {
            added[u.add_count] = W1 + f[i] * h1;
            u.add_count += marks[f[i]] != 0;
            marks[f[i]] = 0;
        }
    } else {
        for (int i = 0; i < n; i++)
            added[u.add_count++] = W1 + f[i] * h1;
    }
    update_first_layer(u, s->acc, nw->nn_acc, h1);
    s->network = network.id;
    s->count = int16_t(n);
    s->bucket = nw->nn_bucket;
    s->occupied = occupied;
    std::memcpy(s->features, f, size_t(n) * sizeof *f);
}

// The heads over the rectified first layer (or the second layer): heads 0 and
// 1 blended by the phase, head 2 alone when only kings and pawns are left.
static float network_output(NetWork* nw, const Position* pos)
{
    const int h1 = network.hidden1, h2 = network.hidden2;
    const float* in = nw->nn_acc;
    const float* heads = network.W2;
    int width = h1;
    if (h2 > 3) {
        for (int i = 0; i < h2; i++)
            nw->nn_layer2[i] = leaky(dot_f32(nw->nn_acc, network.W2 + i * h1, h1) + network.params[2]);
        in = nw->nn_layer2;
        heads = network.W3;
        width = h2;
    }
    int material = pos->non_pawn_material[WHITE] + pos->non_pawn_material[BLACK];
    if (material == 0)
        return dot_f32(in, heads + 2 * width, width);
    const float* rows[2] = {heads, heads + width};
    __m128 v[2];
    lane_sums<2>(in, rows, width, v);
    float o0 = h2 > 3 ? lanes_in_order(v[0]) : lanes_head0(v[0], width);
    float o1 = lanes_in_order(v[1]);
    float phase = float(std::fmin(1.0, 0.016 * material));
    return float(double(o0 * phase) + double(o1) * (1.0 - double(phase)));
}

int nn_evaluate(ThreadData* td)
{
    EvalWork* ew = &td->eval_work;
    NetWork* nw = &ew->net;
    const Position* pos = &td->pos;
    ew->pos = &td->pos;
    ew->td = td;
    ew->ply = uint8_t(td->ply);
    ew->occupied = occupancy(pos);
    if (!buffers_fit(nw))
        return NN_NO_SCORE;
    td->evals++;
    EvalCacheEntry* slot = eval_cache_slot(td, pos->key, pos->side_to_move);
    if (slot->key == pos->key && td->ply > 1 && slot->nn_score != EVAL_CACHE_NONE) {
        td->eval_cache_hits++;
        nw->nn_result = slot->nn_score;
        return slot->nn_score;
    }
    nw->nn_count = int16_t(nn_encode(pos, nw->nn_features, &nw->nn_bucket));
    first_layer(nw, &nw->nn_saved[pos->side_to_move], ew->occupied, td->ply);
    float out = network_output(nw, pos);
    if (settings.eval_noise && game_data->history_count > 1)
        out += float(double(int((uint32_t(pos->key) ^ nw->nn_noise_seed) & 255) - 127) * 0.0001);
    int score = nn_output_to_cp(out);
    if (slot->key != pos->key) {
        slot->key = pos->key;
        slot->hce_score = EVAL_CACHE_NONE;
    }
    slot->nn_score = int16_t(score);
    nw->nn_result = int16_t(score);
    return score;
}
