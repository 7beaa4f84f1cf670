#include "tablebase/tbcore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

TbHashSlot tb_hash[TB_HASH_BUCKETS][TB_HASH_SLOTS];
std::vector<TbTable*> tb_piece_tables;
std::vector<TbTable*> tb_pawn_tables;
std::vector<const char*> tb_directories;
uint32_t tb_max_pieces;

const uint64_t tb_key_multiplier[16] = {
    0,
    0xEC0ADE190C0F6003ULL,  // white pawn
    0xD2FB81862830191FULL,  // white knight
    0xAADC1A2BE446234DULL,  // white bishop
    0x985DEB9FC49333F9ULL,  // white rook
    0xA3EC1ABC71E90863ULL,  // white queen
    0,
    0,
    0,
    0xA24F0F571BB202E7ULL,  // black pawn
    0xBAEB854CD3259441ULL,  // black knight
    0xD5A4C95928F2FBE3ULL,  // black bishop
    0xFD7866B439B94495ULL,  // black rook
    0xD6E4E47D24962951ULL,  // black queen
    0,
    0,
};

namespace {

constexpr uint64_t MAX_SUBTABLE_SIZE = 1ULL << 40;
constexpr int LEAD_111_PLACEMENTS = 31332;
constexpr int LEAD_KK_PLACEMENTS = 462;

bool tables_built;
uint64_t binomial[65][TB_MAX_MEN + 1];  // [n][k] = C(n, k)
uint64_t pawn_index[TB_MAX_MEN][24];    // [other leading pawns][flap]
uint64_t pawn_factor[TB_MAX_MEN][4];    // [other leading pawns][file]
int16_t kk_index[10][64];               // [triangle number of the first king][second king]
uint8_t flap[64], ptwist[64], triangle[64], lower[64];

// The squares of the triangle numbers 0-9: b1 c1 d1 c2 d2 d3 off the diagonal, a1 b2 c3 d4 on it.
constexpr int quadrant_order[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

int file_of(int sq) { return sq & 7; }
int rank_of(int sq) { return sq >> 3; }
bool off_diagonal(int sq) { return file_of(sq) != rank_of(sq); }
bool above_diagonal(int sq) { return rank_of(sq) > file_of(sq); }
int transpose(int sq) { return ((sq >> 3) | (sq << 3)) & 63; }
int fold_file(int file) { return file < 4 ? file : 7 - file; }

uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t read_le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Big-endian read that yields zero bytes past the end of the file.
uint64_t read_be(const uint8_t* p, const uint8_t* end, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = (v << 8) | (p + i < end ? p[i] : 0);
    return v;
}

uint64_t read_be64(const uint8_t* p, const uint8_t* end)
{
    if (end - p < 8)
        return read_be(p, end, 8);
    uint64_t v;
    memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

uint32_t read_be32(const uint8_t* p, const uint8_t* end)
{
    if (end - p < 4)
        return uint32_t(read_be(p, end, 4));
    uint32_t v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

void build_square_tables()
{
    for (int sq = 0; sq < 64; sq++) {
        int f = file_of(sq), r = rank_of(sq);
        flap[sq] = (r == 0 || r == 7) ? 0 : uint8_t(6 * fold_file(f) + r - 1);
        int twist_group = 3 - fold_file(f);  // 0 for d/e ... 3 for a/h
        ptwist[sq] = (r == 0 || r == 7) ? 0 : uint8_t(12 * twist_group + 2 * (6 - r) + (f < 4 ? 1 : 0));
    }
    // Triangle numbers of the a1-d4 quadrant on or below the diagonal, mirrored to the rest.
    for (int i = 0; i < 10; i++) {
        int sq = quadrant_order[i];
        for (int image : {sq, transpose(sq)})
            for (int flip : {0, 7, 56, 63})
                triangle[image ^ flip] = uint8_t(i);
    }
    int n = 0;
    for (int sq = 0; sq < 64; sq++)
        lower[sq] = (rank_of(sq) < file_of(sq)) ? uint8_t(n++) : 0;
}

void build_pawn_tables()
{
    for (int t = 0; t < TB_MAX_MEN; t++)
        for (int file = 0; file < 4; file++) {
            uint64_t s = 0;
            for (int j = 0; j < 6; j++) {
                pawn_index[t][6 * file + j] = s;
                int sq = (j + 1) * 8 + file;  // the square whose flap is 6 * file + j
                s += t == 0 ? 1 : binomial[ptwist[sq]][t];
            }
            pawn_factor[t][file] = s;
        }
}

// Two kings, the first on a triangle square, the second not next to it. Numbered in three
// runs: first king off the diagonal; on it with the second below it; both on it. The
// second king goes by increasing square.
void build_kk_index()
{
    for (auto& row : kk_index)
        for (int16_t& v : row)
            v = -1;
    int16_t n = 0;
    for (int pass = 0; pass < 3; pass++)
        for (int i = 0; i < 10; i++) {
            int k1 = quadrant_order[i];
            if ((pass == 0) != off_diagonal(k1))
                continue;
            for (int k2 = 0; k2 < 64; k2++) {
                bool near = std::abs(file_of(k1) - file_of(k2)) <= 1 && std::abs(rank_of(k1) - rank_of(k2)) <= 1;
                bool allowed = pass == 0 || (pass == 1 ? rank_of(k2) < file_of(k2) : !off_diagonal(k2));
                if (allowed && !near)
                    kk_index[i][k2] = n++;
            }
        }
}

void hash_add(uint64_t key, TbTable* table)
{
    TbHashSlot* bucket = tb_hash[key >> 54];
    for (int i = 0; i < TB_HASH_SLOTS; i++)
        if (!bucket[i].table) {
            bucket[i].key = key;
            bucket[i].table = table;
            return;
        }
    fprintf(stderr, "HSHMAX too low!\n");
    exit(1);
}

bool find_file(const char* name, const char* suffix, char* path, size_t capacity, struct stat* st)
{
    for (const char* dir : tb_directories) {
        int n = snprintf(path, capacity, "%s/%s%s", dir, name, suffix);
        if (n > 0 && size_t(n) < capacity && stat(path, st) == 0 && S_ISREG(st->st_mode))
            return true;
    }
    return false;
}

uint64_t material_key(const uint8_t* counts, bool mirror)
{
    uint64_t key = 0;
    for (int code = 0; code < 16; code++)
        key += counts[code ^ (mirror ? 8 : 0)] * tb_key_multiplier[code];
    return key;
}

// Marks the symbol's expansion length, checking children, cycles and the length limit.
bool expand_symbol(TbPairs* d, int s, uint8_t* state)
{
    state[s] = 1;
    const uint8_t* w = d->symbols + 3 * s;
    int left = w[0] | ((w[1] & 15) << 8);
    int right = (w[1] >> 4) | (w[2] << 4);
    if (right == 0xFFF)
        d->expansion[s] = 0;
    else {
        for (int child : {left, right}) {
            if (child >= int(d->symbol_count) || state[child] == 1)
                return false;
            if (state[child] == 0 && !expand_symbol(d, child, state))
                return false;
        }
        int length = d->expansion[left] + d->expansion[right] + 1;
        if (length > 255)
            return false;
        d->expansion[s] = uint8_t(length);
    }
    state[s] = 2;
    return true;
}

void free_pairs(TbTable* table)
{
    for (auto& file : table->sub)
        for (TbSubtable& sub : file) {
            delete sub.pairs;
            sub.pairs = nullptr;
        }
}

// File layout walker: offsets are checked against the mapped size before use.
struct Cursor {
    const uint8_t* base;
    uint64_t size;
    uint64_t pos;
    bool ok;

    const uint8_t* take(uint64_t n)
    {
        if (!ok || n > size || pos > size - n) {
            ok = false;
            return base;
        }
        const uint8_t* p = base + pos;
        pos += n;
        return p;
    }
    void align(uint64_t to) { pos = (pos + to - 1) & ~(to - 1); }
};

bool read_piece_records(TbTable* table, Cursor* c, int files, int sides)
{
    bool two_pawn_groups = table->has_pawns && table->pawns[1];
    int record = table->men + 1 + two_pawn_groups;
    for (int f = 0; f < files; f++) {
        const uint8_t* p = c->take(record);
        if (!c->ok)
            return false;
        for (int s = 0; s < sides; s++) {
            int shift = 4 * s;
            TbSubtable* sub = &table->sub[f][s];
            for (int i = 0; i < table->men && i < TB_MAX_MEN; i++)
                sub->pieces[i] = (p[1 + two_pawn_groups + i] >> shift) & 15;
            int order = (p[0] >> shift) & 15;
            int order2 = two_pawn_groups ? (p[1] >> shift) & 15 : 15;
            if (!tb_setup_subtable(table, sub, order, order2, f))
                return false;
        }
    }
    c->align(2);
    return true;
}

// Places the index, size and data parts of every decoder, in the format's order.
bool place_parts(TbTable* table, Cursor* c, int files, int sides, const uint64_t (*parts)[2][3])
{
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++)
            table->sub[f][s].pairs->index_table = c->take(parts[f][s][0]);
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++)
            table->sub[f][s].pairs->size_table = c->take(parts[f][s][1]);
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++) {
            c->align(64);
            table->sub[f][s].pairs->data = c->take(parts[f][s][2]);
        }
    if (!c->ok)
        return false;
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++) {
            TbPairs* d = table->sub[f][s].pairs;
            d->file_end = c->base + c->size;
            for (uint64_t e = 0; e < d->index_entries; e++)
                if (read_le32(d->index_table + 6 * e) >= d->blocks)
                    return false;
        }
    return true;
}

bool read_pairs(TbTable* table, Cursor* c, int f, int s, bool wdl, uint64_t parts[3])
{
    TbSubtable* sub = &table->sub[f][s];
    sub->pairs = new TbPairs();
    const uint8_t* p = c->base + c->pos;
    const uint8_t* next = tb_setup_pairs(sub->pairs, p, c->base + c->size, sub->size, wdl, parts);
    if (!next)
        return false;
    sub->dtz_flags = p[0];
    c->pos += uint64_t(next - p);
    return true;
}

}  // namespace

void tb_init_index_tables()
{
    if (tables_built)
        return;
    for (int n = 0; n <= 64; n++)
        for (int k = 0; k <= TB_MAX_MEN; k++)
            binomial[n][k] = k == 0 ? 1 : n == 0 ? 0 : binomial[n - 1][k - 1] + binomial[n - 1][k];
    build_square_tables();
    build_pawn_tables();
    build_kk_index();
    tables_built = true;
}

bool tb_register(const char* name)
{
    char path[512];
    struct stat st;
    if (!find_file(name, ".rtbw", path, sizeof path, &st))
        return false;
    TbTable* table = new TbTable();
    snprintf(table->name, sizeof table->name, "%s", name);
    int colour = 0;
    for (const char* p = name; *p; p++) {
        static const char letters[] = "PNBRQK";
        if (*p == 'v') {
            colour = 8;
            continue;
        }
        const char* letter = strchr(letters, *p);
        if (letter)
            table->counts[colour + 1 + (letter - letters)]++;
        table->men++;
    }
    table->key = material_key(table->counts, false);
    table->mirror_key = material_key(table->counts, true);
    table->symmetric = table->key == table->mirror_key;
    int white_pawns = table->counts[1], black_pawns = table->counts[9];
    table->has_pawns = white_pawns + black_pawns > 0;
    if (black_pawns && (!white_pawns || black_pawns < white_pawns)) {
        table->lead_pawn = 9;
        table->pawns[0] = uint8_t(black_pawns);
        table->pawns[1] = uint8_t(white_pawns);
    } else {
        table->lead_pawn = 1;
        table->pawns[0] = uint8_t(white_pawns);
        table->pawns[1] = uint8_t(black_pawns);
    }
    int unique = 0;
    for (int code = 0; code < 16; code++)
        unique += table->counts[code] == 1;
    table->kk_encoding = !table->has_pawns && unique == 2;
    table->state.store(TB_UNLOADED, std::memory_order_relaxed);
    hash_add(table->key, table);
    if (!table->symmetric)
        hash_add(table->mirror_key, table);
    (table->has_pawns ? tb_pawn_tables : tb_piece_tables).push_back(table);
    tb_max_pieces = std::max<uint32_t>(tb_max_pieces, table->men);
    return true;
}

TbTable* tb_find(uint64_t key)
{
    TbHashSlot* bucket = tb_hash[key >> 54];
    for (int i = 0; i < TB_HASH_SLOTS; i++)
        if (bucket[i].table && bucket[i].key == key)
            return bucket[i].table;
    return nullptr;
}

void tb_clear_registry()
{
    for (std::vector<TbTable*>* list : {&tb_piece_tables, &tb_pawn_tables}) {
        for (TbTable* table : *list) {
            tb_free_table(table);
            delete table;
        }
        list->clear();
    }
    memset(tb_hash, 0, sizeof tb_hash);
    tb_max_pieces = 0;
}

TbMapResult tb_map_file(const char* name, const char* suffix, MappedFile* out)
{
    char path[512];
    struct stat st;
    out->data = nullptr;
    out->size = 0;
    if (!find_file(name, suffix, path, sizeof path, &st))
        return TB_MAP_MISSING;
    if (st.st_size == 0)
        return TB_MAP_FAILED;
    if (!map_file(path, out)) {
        fprintf(stderr, "mmap() failed, name = %s%s, error = %d.\n", name, suffix, errno);
        return TB_MAP_FAILED;
    }
    return TB_MAP_OK;
}

bool tb_setup_subtable(const TbTable* table, TbSubtable* sub, int order, int order2, int file)
{
    int n = table->men;
    if (n > TB_MAX_MEN)
        return false;
    uint8_t seen[16] = {};
    for (int i = 0; i < n; i++) {
        int code = sub->pieces[i];
        bool run_start = i == 0 || code != sub->pieces[i - 1];
        if (run_start && seen[code])
            return false;  // like men must stand together
        seen[code]++;
    }
    for (int code = 0; code < 16; code++)
        if (seen[code] != table->counts[code])
            return false;
    int lead;
    if (table->has_pawns) {
        lead = table->pawns[0];
        for (int i = 0; i < n; i++)
            if (i < lead + table->pawns[1] && sub->pieces[i] != (i < lead ? table->lead_pawn : table->lead_pawn ^ 8))
                return false;
    } else {
        lead = table->kk_encoding ? 2 : 3;
        for (int i = 0; i < lead; i++)
            if (table->counts[sub->pieces[i]] != 1 || (table->kk_encoding && (sub->pieces[i] & 7) != 6))
                return false;
    }
    memset(sub->groups, 0, sizeof sub->groups);
    memset(sub->factor, 0, sizeof sub->factor);
    sub->groups[0] = uint8_t(lead);
    int i = lead, slots = 1;
    bool second_pawns = table->has_pawns && table->pawns[1];
    if (second_pawns) {
        sub->groups[i] = table->pawns[1];
        i += table->pawns[1];
        slots++;
    }
    int first_other = i;
    for (; i < n; i += sub->groups[i], slots++) {
        int j = i;
        while (j < n && sub->pieces[j] == sub->pieces[i])
            j++;
        sub->groups[i] = uint8_t(j - i);
    }
    if (order >= slots || (second_pawns && (order2 >= slots || order2 == order)))
        return false;
    if (!second_pawns)
        order2 = -1;
    uint64_t lead_placements = table->has_pawns    ? pawn_factor[lead - 1][file]
                               : table->kk_encoding ? LEAD_KK_PLACEMENTS
                                                    : LEAD_111_PLACEMENTS;
    uint64_t f = 1;
    int free_squares = 64 - first_other;
    i = first_other;
    for (int k = 0; k < slots; k++) {
        if (k == order) {
            sub->factor[0] = f;
            f *= lead_placements;
        } else if (k == order2) {
            sub->factor[lead] = f;
            f *= binomial[48 - lead][table->pawns[1]];
        } else {
            sub->factor[i] = f;
            f *= binomial[free_squares][sub->groups[i]];
            free_squares -= sub->groups[i];
            i += sub->groups[i];
        }
        if (f > MAX_SUBTABLE_SIZE)
            return false;
    }
    sub->size = f;
    return true;
}

int tb_pawn_file(const TbTable* table, uint8_t* squares)
{
    for (int i = 1; i < table->pawns[0]; i++)
        if (flap[squares[0]] > flap[squares[i]])
            std::swap(squares[0], squares[i]);
    return fold_file(file_of(squares[0]));
}

uint64_t tb_encode(const TbTable* table, const TbSubtable* sub, uint8_t* sq)
{
    int n = table->men;
    uint64_t idx;
    int i;
    if (!table->has_pawns) {
        if (sq[0] & 0x04)
            for (int k = 0; k < n; k++)
                sq[k] ^= 0x07;
        if (sq[0] & 0x20)
            for (int k = 0; k < n; k++)
                sq[k] ^= 0x38;
        int lead = table->kk_encoding ? 2 : 3;
        for (i = 0; i < lead; i++)
            if (off_diagonal(sq[i]))
                break;
        if (i < lead && above_diagonal(sq[i]))
            for (int k = 0; k < n; k++)
                sq[k] = uint8_t(transpose(sq[k]));
        if (table->kk_encoding) {
            int v = kk_index[triangle[sq[0]]][sq[1]];
            if (v < 0)
                return UINT64_MAX;
            idx = uint64_t(v);
        } else {
            int s0 = sq[0], s1 = sq[1], s2 = sq[2];
            int i1 = s1 > s0, i2 = (s2 > s0) + (s2 > s1);
            if (off_diagonal(s0))
                idx = triangle[s0] * 63 * 62 + (s1 - i1) * 62 + (s2 - i2);
            else if (off_diagonal(s1))
                idx = 6 * 63 * 62 + file_of(s0) * 28 * 62 + lower[s1] * 62 + (s2 - i2);
            else if (off_diagonal(s2))
                idx = 6 * 63 * 62 + 4 * 28 * 62 + file_of(s0) * 7 * 28 + (file_of(s1) - i1) * 28 + lower[s2];
            else
                idx = 6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 + file_of(s0) * 7 * 6 + (file_of(s1) - i1) * 6 +
                      (file_of(s2) - i2);
        }
        idx *= sub->factor[0];
        i = lead;
    } else {
        if (sq[0] & 0x04)
            for (int k = 0; k < n; k++)
                sq[k] ^= 0x07;
        int lead = table->pawns[0];
        std::sort(sq + 1, sq + lead, [](uint8_t a, uint8_t b) { return ptwist[a] > ptwist[b]; });
        int t = lead - 1;
        idx = pawn_index[t][flap[sq[0]]];
        for (int j = 1; j <= t; j++)
            idx += binomial[ptwist[sq[j]]][t - j + 1];
        idx *= sub->factor[0];
        i = lead;
        if (table->pawns[1]) {
            int end = lead + table->pawns[1];
            std::sort(sq + i, sq + end);
            uint64_t s = 0;
            for (int m = i; m < end; m++) {
                int below = 0;
                for (int k = 0; k < lead; k++)
                    below += sq[m] > sq[k];
                int reduced = sq[m] - below - 8;
                if (reduced < 0)
                    return UINT64_MAX;
                s += binomial[reduced][m - i + 1];
            }
            idx += s * sub->factor[i];
            i = end;
        }
    }
    for (; i < n; i += sub->groups[i]) {
        int end = i + sub->groups[i];
        std::sort(sq + i, sq + end);
        uint64_t s = 0;
        for (int m = i; m < end; m++) {
            int below = 0;
            for (int k = 0; k < i; k++)
                below += sq[m] > sq[k];
            s += binomial[sq[m] - below][m - i + 1];
        }
        idx += s * sub->factor[i];
    }
    return idx;
}

const uint8_t* tb_setup_pairs(TbPairs* d, const uint8_t* p, const uint8_t* end, uint64_t positions, bool wdl,
                              uint64_t parts[3])
{
    parts[0] = parts[1] = parts[2] = 0;
    if (end - p < 2)
        return nullptr;
    d->single = p[0] >> 7;
    if (d->single) {
        d->value = wdl ? p[1] : 0;
        return (wdl && d->value > 4) ? nullptr : p + 2;
    }
    if (end - p < 12)
        return nullptr;
    d->block_bits = p[1];
    d->index_bits = p[2];
    uint64_t real_blocks = read_le32(p + 4);
    uint64_t blocks = real_blocks + p[3];
    d->max_len = p[8];
    d->min_len = p[9];
    if (d->block_bits > 31 || d->index_bits < 1 || d->index_bits > 63 || blocks > UINT32_MAX)
        return nullptr;
    if (d->min_len < 1 || d->min_len > d->max_len || d->max_len > 64)
        return nullptr;
    int lengths = d->max_len - d->min_len + 1;
    if (end - p < 12 + 2 * lengths)
        return nullptr;
    d->symbol_count = read_le16(p + 10 + 2 * lengths);
    if (d->symbol_count == 0 || d->symbol_count > 4096)
        return nullptr;
    for (int l = d->min_len; l <= d->max_len; l++) {
        d->first_symbol[l] = read_le16(p + 10 + 2 * (l - d->min_len));
        if (d->first_symbol[l] > d->symbol_count)
            return nullptr;
    }
    d->symbols = p + 12 + 2 * lengths;
    uint64_t header = 12 + 2 * lengths + 3 * d->symbol_count + (d->symbol_count & 1);
    if (uint64_t(end - p) < header)
        return nullptr;
    d->expansion.assign(d->symbol_count, 0);
    std::vector<uint8_t> state(d->symbol_count, 0);
    for (uint32_t s = 0; s < d->symbol_count; s++)
        if (!state[s] && !expand_symbol(d, int(s), state.data()))
            return nullptr;
    d->base[d->max_len] = 0;
    for (int l = d->max_len - 1; l >= d->min_len; l--)
        d->base[l] = (d->base[l + 1] + d->first_symbol[l] - d->first_symbol[l + 1]) / 2;
    for (int l = d->min_len; l < d->max_len; l++)
        d->base[l] <<= 64 - l;
    d->real_blocks = uint32_t(real_blocks);
    d->blocks = uint32_t(blocks);
    d->index_entries = (positions + (1ULL << d->index_bits) - 1) >> d->index_bits;
    parts[0] = 6 * d->index_entries;
    parts[1] = 2 * blocks;
    parts[2] = real_blocks << d->block_bits;
    return p + header;
}

int tb_decode(const TbPairs* d, uint64_t index)
{
    if (d->single)
        return d->value;
    uint64_t main_index = index >> d->index_bits;
    if (main_index >= d->index_entries)
        return -1;
    const uint8_t* entry = d->index_table + 6 * main_index;
    uint64_t block = read_le32(entry);
    int64_t lit = int64_t(index & ((1ULL << d->index_bits) - 1)) - (int64_t(1) << (d->index_bits - 1)) +
                  read_le16(entry + 4);
    // Walk to the block holding the value; lit becomes its place in the block.
    while (lit < 0) {
        if (block == 0)
            return -1;
        block--;
        lit += read_le16(d->size_table + 2 * block) + 1;
    }
    for (;;) {
        if (block >= d->blocks)
            return -1;
        int64_t last = read_le16(d->size_table + 2 * block);
        if (lit <= last)
            break;
        lit -= last + 1;
        block++;
    }
    if (block >= d->real_blocks)
        return -1;
    const uint8_t* p = d->data + (block << d->block_bits);
    const uint8_t* end = d->file_end;
    uint64_t code = read_be64(p, end);
    p += 8;
    int valid = 64;  // bits of code that hold file data
    int sym;
    for (;;) {
        int l = d->min_len;
        while (code < d->base[l])
            l++;
        uint64_t rel = code - d->base[l];
        sym = d->first_symbol[l] + int(l == 64 ? rel : rel >> (64 - l));
        if (sym >= int(d->symbol_count))
            return -1;
        if (lit <= d->expansion[sym])
            break;
        lit -= d->expansion[sym] + 1;
        code = l == 64 ? 0 : code << l;
        valid -= l;
        while (valid <= 32) {
            code |= uint64_t(read_be32(p, end)) << (32 - valid);
            p += 4;
            valid += 32;
        }
    }
    while (d->expansion[sym]) {
        const uint8_t* w = d->symbols + 3 * sym;
        int left = w[0] | ((w[1] & 15) << 8);
        if (lit <= d->expansion[left])
            sym = left;
        else {
            lit -= d->expansion[left] + 1;
            sym = (w[1] >> 4) | (w[2] << 4);
        }
    }
    return d->symbols[3 * sym];
}

bool tb_init_wdl(TbTable* table)
{
    Cursor c = {table->file.data, table->file.size, 5, true};
    if (table->file.size < 5)
        return false;
    uint8_t flags = table->file.data[4];
    bool split = flags & 1;
    int files = (flags & 2) ? 4 : 1;
    int sides = split ? 2 : 1;
    if (bool(flags & 2) != bool(table->has_pawns) || (!split && !table->symmetric))
        return false;
    uint64_t parts[4][2][3] = {};
    bool ok = read_piece_records(table, &c, files, sides);
    for (int f = 0; ok && f < files; f++)
        for (int s = 0; ok && s < sides; s++)
            ok = read_pairs(table, &c, f, s, true, parts[f][s]);
    ok = ok && place_parts(table, &c, files, sides, parts);
    if (!ok)
        free_pairs(table);
    return ok;
}

bool tb_init_dtz(TbTable* table)
{
    Cursor c = {table->file.data, table->file.size, 5, true};
    if (table->file.size < 5)
        return false;
    uint8_t flags = table->file.data[4];
    int files = (flags & 2) ? 4 : 1;
    if (bool(flags & 2) != bool(table->has_pawns))
        return false;
    uint64_t parts[4][2][3] = {};
    bool ok = read_piece_records(table, &c, files, 1);
    for (int f = 0; ok && f < files; f++)
        ok = read_pairs(table, &c, f, 0, false, parts[f][0]);
    table->dtz_map = c.base + c.pos;
    for (int f = 0; ok && f < files; f++) {
        TbSubtable* sub = &table->sub[f][0];
        if (!(sub->dtz_flags & TB_DTZ_MAPPED))
            continue;
        for (int i = 0; ok && i < 4; i++) {
            const uint8_t* length = c.take(1);
            sub->map_start[i] = uint16_t(c.pos - uint64_t(table->dtz_map - c.base));
            sub->map_length[i] = *length;
            c.take(*length);
            ok = c.ok;
        }
    }
    c.align(2);
    ok = ok && place_parts(table, &c, files, 1, parts);
    if (!ok)
        free_pairs(table);
    return ok;
}

TbTable* tb_new_dtz_table(const TbTable* wdl)
{
    TbTable* table = new TbTable();
    memcpy(table->name, wdl->name, sizeof table->name);
    table->key = wdl->key;
    table->mirror_key = wdl->mirror_key;
    table->men = wdl->men;
    table->symmetric = wdl->symmetric;
    table->has_pawns = wdl->has_pawns;
    table->pawns[0] = wdl->pawns[0];
    table->pawns[1] = wdl->pawns[1];
    table->kk_encoding = wdl->kk_encoding;
    table->lead_pawn = wdl->lead_pawn;
    memcpy(table->counts, wdl->counts, sizeof table->counts);
    table->state.store(TB_UNLOADED, std::memory_order_relaxed);
    return table;
}

void tb_free_table(TbTable* table)
{
    free_pairs(table);
    unmap_file(&table->file);
    table->dtz_map = nullptr;
}
