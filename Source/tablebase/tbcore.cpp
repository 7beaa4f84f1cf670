/*
 * Keeps the registry of endgame tables and turns their mapped files into decoders. Registering
 * only checks that a WDL file exists and derives the material facts from its name; the content is
 * read later by tb_init_wdl or tb_init_dtz, which expect table->file to be mapped already. Both
 * walk the file with one Cursor: piece records first, then the decoder headers, then the parts
 * whose sizes those headers gave. The two table vectors own the tables, while tb_hash only points
 * to them, under one key for each colouring.
 */
#include "tablebase/tbcore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "platform/files.h"

TbHashSlot tb_hash[TB_HASH_BUCKETS][TB_HASH_SLOTS];
std::vector<TbTable*> tb_piece_tables;
std::vector<TbTable*> tb_pawn_tables;
std::vector<const char*> tb_directories;
uint32_t tb_max_pieces;

// Indexed by piece code. The kings, codes 6 and 14, weigh nothing: each side has one in every
// table, so they tell no material apart.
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

constexpr uint32_t WDL_MAGIC = 0x5D23E871;
constexpr uint32_t DTZ_MAGIC = 0xA50C66D7;

// The top ten bits of the key choose the bucket, and a null table marks a free slot. A full bucket
// ends the program, as a table left out would never be found.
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

// Room for a directory of the longest path list, a separator, a table's name and suffix.
constexpr size_t TB_PATH_SIZE = FILE_NAME_BYTES + 32;

bool find_file(const char* name, const char* suffix, char* path, uint64_t* size)
{
    for (const char* dir : tb_directories) {
        // The system's own separator: in Windows' long form ("\\?\C:\tb")
        // '/' is none. A folder that ends in one gets no second.
        size_t length = strlen(dir);
        char last = length ? dir[length - 1] : 0;
        const char separator[2] = {last == FOLDER_SEPARATOR || last == '/' ? '\0' : FOLDER_SEPARATOR, '\0'};
        int n = snprintf(path, TB_PATH_SIZE, "%s%s%s%s", dir, separator, name, suffix);
        // The first directory that has the file wins. A path too long for the buffer is passed
        // over, not tried in its cut form.
        if (n > 0 && size_t(n) < TB_PATH_SIZE && regular_file_size(path, size))
            return true;
    }
    return false;
}

// A sum over the counts, so the order of the men does not matter. The mirror swaps colours by
// flipping bit 3 of the code: for KQvK the plain key is the multiplier of code 5, the mirrored one
// that of code 13.
uint64_t material_key(const uint8_t* counts, bool mirror)
{
    uint64_t key = 0;
    for (int code = 0; code < 16; code++)
        key += counts[code ^ (mirror ? 8 : 0)] * tb_key_multiplier[code];
    return key;
}

// Nulling the pointers lets this run twice, as when a failed init is followed by tb_free_table.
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

    // A failure sticks: after one overrun all later calls fail too, so callers may take several
    // parts and test ok once. The result is then base, not the wanted part, and must not be used
    // as such. Comparing pos with size - n avoids the overflow that pos + n could have.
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
    // Rounds the file offset up to a power of two: with 64, 130 becomes 192 and 128 stays. The
    // bounds are tested only by the next take.
    void align(uint64_t to) { pos = (pos + to - 1) & ~(to - 1); }
};

// A record is one order byte, a second one when both sides have pawns, and a byte for each man.
// The low four bits belong to side 0 and the high four to side 1, so an order byte of 0x2A gives
// 10 and 2. An order2 of 15 stands for no second pawn group.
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
    // Runs only once all parts are known to lie in the file, since it reads the index. Each entry
    // takes 6 bytes and starts with a 32-bit block number; one not below d->blocks refuses the
    // table.
    for (int f = 0; f < files; f++)
        for (int s = 0; s < sides; s++) {
            TbPairs* d = table->sub[f][s].pairs;
            d->file_end = c->base + c->size;
            for (uint64_t e = 0; e < d->index_entries; e++)
                if (tb_read_le32(d->index_table + 6 * e) >= d->blocks)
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

bool tb_register(const char* name)
{
    char path[TB_PATH_SIZE];
    uint64_t size;
    if (!find_file(name, ".rtbw", path, &size))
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
        // Letters run from pawn 1 to king 6, with 8 added after the v. KRPvKR thus sets counts 6,
        // 4, 1, 14 and 12 to one each, and men to 5.
        if (letter)
            table->counts[colour + 1 + (letter - letters)]++;
        table->men++;
    }
    table->key = material_key(table->counts, false);
    table->mirror_key = material_key(table->counts, true);
    table->symmetric = table->key == table->mirror_key;
    int white_pawns = table->counts[1], black_pawns = table->counts[9];
    table->has_pawns = white_pawns + black_pawns > 0;
    // The side with fewer pawns leads, provided it has any, and White leads on a tie. KPPvKP gives
    // lead_pawn 9 and pawns {1, 2}.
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
    // Counts the piece codes that occur exactly once, kings included. KQQvK has only its two
    // kings, so the flag is set; KQvK has three such men and leaves it clear.
    table->kk_encoding = !table->has_pawns && unique == 2;
    table->state.store(TB_UNLOADED, std::memory_order_relaxed);
    hash_add(table->key, table);
    // Symmetric material such as KRvKR has equal keys, and a second entry would only waste a slot.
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
    // Until this line the slots still point to the deleted tables, so no lookup may run during the
    // clearing.
    memset(tb_hash, 0, sizeof tb_hash);
    tb_max_pieces = 0;
}

TbMapResult tb_map_file(const char* name, const char* suffix, MappedFile* out)
{
    char path[TB_PATH_SIZE];
    uint64_t size;
    *out = MappedFile{nullptr, 0, nullptr};
    if (!find_file(name, suffix, path, &size))
        return TB_MAP_MISSING;
    if (size == 0)
        return TB_MAP_FAILED;
    switch (map_file(path, name, suffix, out)) {
    case MAPPED_OK:
        return TB_MAP_OK;
    // The file can vanish between the size check and the mapping, and then counts as missing, not
    // as failed.
    case MAPPED_NO_FILE:
        return TB_MAP_MISSING;
    default:
        return TB_MAP_FAILED;
    }
}

bool tb_init_wdl(TbTable* table)
{
    Cursor c = {table->file.data, table->file.size, 5, true};
    if (table->file.size < 5 || tb_read_le32(table->file.data) != WDL_MAGIC)
        return false;
    uint8_t flags = table->file.data[4];
    bool split = flags & 1;
    int files = (flags & 2) ? 4 : 1;
    int sides = split ? 2 : 1;
    // The file must agree with the name it was registered under. A single side is accepted only
    // for symmetric material, where swapping the colours gives the same table.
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
    if (table->file.size < 5 || tb_read_le32(table->file.data) != DTZ_MAGIC)
        return false;
    uint8_t flags = table->file.data[4];
    int files = (flags & 2) ? 4 : 1;
    if (bool(flags & 2) != bool(table->has_pawns))
        return false;
    uint64_t parts[4][2][3] = {};
    bool ok = read_piece_records(table, &c, files, 1);
    for (int f = 0; ok && f < files; f++)
        ok = read_pairs(table, &c, f, 0, false, parts[f][0]);
    // The value maps follow the decoder headers: for each mapped file, four lists, each led by its
    // length byte. map_start counts from dtz_map and points past that byte, so a first list of 3
    // values starts at 1 and the next at 5. Sixteen lists of at most 256 bytes keep the offsets
    // within 16 bits.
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

// Copies the material facts only; the DTZ file has its own mapping and decoders. The new table
// enters neither tb_hash nor the vectors, so tb_clear_registry does not free it and the caller
// must.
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

// Releases what the table holds but not the record itself. The decoders go before the mapping they
// point into.
void tb_free_table(TbTable* table)
{
    free_pairs(table);
    unmap_file(&table->file);
    table->dtz_map = nullptr;
}
