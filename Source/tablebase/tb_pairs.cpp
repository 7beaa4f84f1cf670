/*
 * Reads the header of one compressed value table and later decodes single values from it.
 * tb_setup_pairs checks the header, fills a TbPairs and reports the byte sizes of the index, size
 * and data parts; the caller must then set the pointers to those parts and file_end before
 * tb_decode may run. Decoding goes from the index entry to a block, from the block's bit stream to
 * a symbol, and down the symbol's pair tree to one value.
 */
#include "tablebase/tbcore.h"

#include <cstring>

namespace {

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
    // memcpy permits an unaligned p, and the byte swap turns the little-endian load into the
    // big-endian value.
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

// Marks the symbol's expansion length, checking children, cycles and the length limit.
bool expand_symbol(TbPairs* d, int s, uint8_t* state)
{
    // State 0 is unvisited, 1 in progress and 2 done. Meeting a child in state 1 means the symbol
    // contains itself, which would make the recursion endless.
    state[s] = 1;
    const uint8_t* w = d->symbols + 3 * s;
    // Three bytes pack two 12-bit numbers: 12 34 56 in hex gives left 0x412 and right 0x563. A
    // right half of 0xFFF marks a leaf.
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
        // The expansion is the number of values minus one, so two leaves give 0 + 0 + 1 = 1. The
        // limit of 255 lets it fit in a byte.
        int length = d->expansion[left] + d->expansion[right] + 1;
        if (length > 255)
            return false;
        d->expansion[s] = uint8_t(length);
    }
    state[s] = 2;
    return true;
}

}  // namespace

const uint8_t* tb_setup_pairs(TbPairs* d, const uint8_t* p, const uint8_t* end, uint64_t positions, bool wdl,
                              uint64_t parts[3])
{
    parts[0] = parts[1] = parts[2] = 0;
    if (end - p < 2)
        return nullptr;
    // A table with one value everywhere has a two-byte header and no parts, so all three sizes
    // stay zero.
    d->single = p[0] >> 7;
    if (d->single) {
        d->value = wdl ? p[1] : 0;
        return (wdl && d->value > 4) ? nullptr : p + 2;
    }
    if (end - p < 12)
        return nullptr;
    d->block_bits = p[1];
    d->index_bits = p[2];
    uint64_t real_blocks = tb_read_le32(p + 4);
    // The p[3] extra blocks have entries in the size table but no data, and tb_decode refuses to
    // read a value from them.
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
    d->symbol_count = tb_read_le16(p + 10 + 2 * lengths);
    if (d->symbol_count == 0 || d->symbol_count > 4096)
        return nullptr;
    for (int l = d->min_len; l <= d->max_len; l++) {
        d->first_symbol[l] = tb_read_le16(p + 10 + 2 * (l - d->min_len));
        if (d->first_symbol[l] > d->symbol_count)
            return nullptr;
    }
    d->symbols = p + 12 + 2 * lengths;
    // An odd symbol count gets one padding byte: 4 lengths and 5 symbols take 12 + 8 + 15 + 1 = 36
    // bytes.
    uint64_t header = 12 + 2 * lengths + 3 * d->symbol_count + (d->symbol_count & 1);
    if (uint64_t(end - p) < header)
        return nullptr;
    d->expansion.assign(d->symbol_count, 0);
    std::vector<uint8_t> state(d->symbol_count, 0);
    for (uint32_t s = 0; s < d->symbol_count; s++)
        if (!state[s] && !expand_symbol(d, int(s), state.data()))
            return nullptr;
    // Works from the longest code to the shortest, each base derived from the next longer one.
    // With lengths 2 and 3, first_symbol[3] = 0 and first_symbol[2] = 4, base[2] is (0 + 4 - 0) /
    // 2 = 2.
    d->base[d->max_len] = 0;
    for (int l = d->max_len - 1; l >= d->min_len; l--)
        d->base[l] = (d->base[l + 1] + d->first_symbol[l] - d->first_symbol[l + 1]) / 2;
    // Left-aligns the bases so that they compare directly with the 64-bit code window. This needs
    // its own pass, because the loop above uses the unshifted values.
    for (int l = d->min_len; l < d->max_len; l++)
        d->base[l] <<= 64 - l;
    d->real_blocks = uint32_t(real_blocks);
    d->blocks = uint32_t(blocks);
    // Rounds up, so a last partial span still gets an index entry.
    d->index_entries = (positions + (1ULL << d->index_bits) - 1) >> d->index_bits;
    parts[0] = 6 * d->index_entries;
    parts[1] = 2 * blocks;
    parts[2] = real_blocks << d->block_bits;
    return p + header;
}

// Returns the stored value, or -1 when the index or the table data lead outside the table.
int tb_decode(const TbPairs* d, uint64_t index)
{
    if (d->single)
        return d->value;
    uint64_t main_index = index >> d->index_bits;
    if (main_index >= d->index_entries)
        return -1;
    const uint8_t* entry = d->index_table + 6 * main_index;
    uint64_t block = tb_read_le32(entry);
    // An index entry describes the middle of its span, hence the subtracted half. With index_bits
    // 4, index 35 has entry 2 and remainder 3; a stored offset of 2 gives 3 - 8 + 2 = -3, which
    // lies in an earlier block.
    int64_t lit = int64_t(index & ((1ULL << d->index_bits) - 1)) - (int64_t(1) << (d->index_bits - 1)) +
                  tb_read_le16(entry + 4);
    // Walk to the block holding the value; lit becomes its place in the block.
    while (lit < 0) {
        if (block == 0)
            return -1;
        block--;
        // Sizes are stored minus one: stepping back into a block with stored size 9 turns -3 into
        // 7.
        lit += tb_read_le16(d->size_table + 2 * block) + 1;
    }
    for (;;) {
        if (block >= d->blocks)
            return -1;
        int64_t last = tb_read_le16(d->size_table + 2 * block);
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
        // Shorter codes have larger bases, so the first base not above code gives the length.
        // base[max_len] is 0, which ends the loop.
        while (code < d->base[l])
            l++;
        uint64_t rel = code - d->base[l];
        sym = d->first_symbol[l] + int(l == 64 ? rel : rel >> (64 - l));
        if (sym >= int(d->symbol_count))
            return -1;
        // lit counts values still to pass, so a whole symbol is skipped without expanding it.
        if (lit <= d->expansion[sym])
            break;
        lit -= d->expansion[sym] + 1;
        code = l == 64 ? 0 : code << l;
        valid -= l;
        while (valid <= 32) {
            // Appends 32 fresh bits directly below the valid ones, keeping more than 32 ready for
            // the next round.
            code |= uint64_t(read_be32(p, end)) << (32 - valid);
            p += 4;
            valid += 32;
        }
    }
    // The left child covers the first expansion[left] + 1 values; a larger lit is reduced by that
    // many and followed to the right. Expansion 0 is a leaf.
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
