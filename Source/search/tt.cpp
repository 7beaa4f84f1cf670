#include "search/tt.h"

#include <algorithm>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "frontend/output.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/workers.h"
#include "search/zobrist.h"

HashSlot* hash_table;
uint32_t hash_entries;
uint64_t hash_mask;

constexpr int HASH_MB_MAX = 32768; // keeps N within 32 bits

// Threads probe and store without locks: every word is read and written
// whole, and the check word rejects an entry whose two words come from
// different writes.
static HashEntry read_slot(HashSlot* slot)
{
    uint64_t w0 = slot->word[0];
    uint64_t w1 = slot->word[1];
    HashEntry e;
    e.lock = uint32_t(w0);
    e.check = uint32_t(w0 >> 32);
    e.move = Move(w1);
    e.score = int16_t(w1 >> 16);
    e.depth = int8_t(w1 >> 32);
    e.bound = uint8_t(w1 >> 40);
    e.age = uint8_t(w1 >> 48);
    e.rule50 = uint8_t(w1 >> 56);
    return e;
}

static void write_slot(HashSlot* slot, const HashEntry& e)
{
    uint64_t w1 = uint64_t(e.move) | uint64_t(uint16_t(e.score)) << 16 | uint64_t(uint8_t(e.depth)) << 32 |
                  uint64_t(e.bound) << 40 | uint64_t(e.age) << 48 | uint64_t(e.rule50) << 56;
    slot->word[1] = w1;
    slot->word[0] = uint64_t(e.lock) | uint64_t(e.check) << 32;
}

// Move, score and the key's lower half, plus depth, bound and fifty-move
// counter, so that no field of a torn entry can lead to a wrong cut-off.
static uint32_t entry_check(uint64_t key, const HashEntry& e)
{
    // Age is left out of the check, so a mixed-up age goes unnoticed; it affects replacement and
    // the fill estimate, not the score. Adding 15000 to the score also gives a zeroed slot a check
    // mismatch, unless the key's lower half happens to be 15000.
    uint32_t tail = uint32_t(uint8_t(e.depth)) | uint32_t(e.bound) << 8 | uint32_t(e.rule50) << 16;
    return (uint32_t(e.move) << 16) ^ uint32_t(key) ^ uint32_t(e.score + 15000) ^ (tail * 0x9E3779B1u);
}

// The first entry of the bucket with the key's lock, when its check word holds.
static int find_entry(uint64_t key, HashEntry* out)
{
    uint32_t lock = uint32_t(key >> 32);
    HashSlot* bucket = hash_bucket(key);
    for (int i = 0; i < HASH_BUCKET; i++) {
        HashEntry e = read_slot(&bucket[i]);
        if (e.lock != lock)
            continue;
        if (e.check != entry_check(key, e))
            return 0;
        *out = e;
        return 1;
    }
    return 0;
}

// A table of mb megabytes with its spares, or null. Zeroed even when the
// table is off, so a later switch-on finds no garbage.
static HashSlot* allocate_table(int mb)
{
    return static_cast<HashSlot*>(std::calloc(size_t(mb) * HASH_ENTRIES_PER_MB + HASH_SPARES, sizeof(HashSlot)));
}

static void print_hash_line(const char* format, int mb)
{
    char line[80];
    format_text(line, sizeof line, format, mb);
    print_line(line);
}

int hash_init()
{
    if (!hash_table)
        zobrist_init();
    int wanted = std::clamp(search_control.hash_mb, 0, HASH_MB_MAX);
    // The old table stays until a new one is had, and is kept when only a
    // smaller one than itself could be: a size that cannot be had must not
    // cost the engine its table. Halving keeps a power of two one.
    int old_mb = hash_table ? int(hash_entries / HASH_ENTRIES_PER_MB) : 0;
    int mb = wanted;
    HashSlot* table = allocate_table(mb);
    if (!table)
        print_hash_line("info string can't allocate %d Mbytes for hash table", wanted);
    while (!table && mb / 2 > old_mb) {
        mb /= 2;
        table = allocate_table(mb);
    }
    if (!table) {
        search_control.hash_mb = hash_table ? old_mb : 0;
        if (hash_table)
            print_hash_line("info string kept the hash table of %d Mbytes", old_mb);
        return hash_table != nullptr;
    }
    std::free(hash_table);
    hash_table = table;
    hash_entries = uint32_t(mb) * HASH_ENTRIES_PER_MB;
    hash_mask = hash_entries && !(hash_entries & (hash_entries - 1)) ? hash_entries - 1 : 0;
    search_control.hash_mb = mb;
    print_hash_line("info string allocated %d Mbytes for hash table", mb);
    hash_clear();
    return 1;
}

static int clear_worker_count()
{
    int n = search_control.threads;
    return n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n;
}

void* hash_clear_slice(void* arg)
{
    int i = *static_cast<int*>(arg);
    int n = clear_worker_count();
    size_t q = hash_entries / n;
    size_t begin = size_t(i) * q;
    size_t end = i == n - 1 ? size_t(hash_entries) + HASH_SPARES : begin + q;
    for (size_t k = begin; k < end; k++) {
        hash_table[k].word[0] = 0;
        hash_table[k].word[1] = 0;
    }
    return nullptr;
}

// The calling thread clears share 0 itself, the helpers' threads the others:
// with one share no other thread is involved at all.
void hash_clear()
{
    if (!search_control.hash_mode || !hash_table)
        return;
    // The first clear makes the threads; later ones find them there.
    search_threads_set(search_control.threads);
    int n = clear_worker_count();
    workers_run(1, n, hash_clear_slice);
    int first = 0;
    hash_clear_slice(&first);
    workers_wait(1, n);
    search_control.hash_fill = 0;
}

static int move_is_usable(const Position* pos, Move move)
{
    int side = pos->side_to_move;
    return hash_move_is_pseudo_legal(pos, side, move) && is_legal(pos, side, move);
}

int hash_probe(Position* pos, int ply, HashHit* hit)
{
    if (!search_control.hash_mode || !hash_entries)
        return 0;
    HashEntry e;
    if (!find_entry(pos->key, &e))
        return 0;
    // A stored move that cannot be played here shows that the entry belongs to another position
    // with a matching key, so its score is refused as well.
    if (e.move != MOVE_NONE && !move_is_usable(pos, e.move))
        return 0;
    if (e.depth < 0)
        return 0;

    ThreadData* td = pos->owner;
    td->tt_hits++;
    td->stack[ply].hash_move = e.move;
    // Mate and tablebase scores are stored relative to the node. A mate at ply 10 scores -9990;
    // stored from ply 5 it becomes -9995, and read at ply 3 it is -9992, mate at ply 8. Other
    // scores shrink towards 0 if the fifty-move counter is now higher: 200 with a counter 40
    // higher loses 8000 / 256 = 31 and becomes 169.
    int score = e.score;
    if (score <= -9800)
        score += ply;
    else if (score >= 9799)
        score -= ply;
    else if (pos->rule50 > e.rule50)
        score -= (int(pos->rule50 - e.rule50) * score) / 256;
    hit->move = e.move;
    hit->score = score;
    hit->depth = e.depth;
    hit->bound = e.bound;
    return 1;
}

void hash_store(Position* pos, int ply, int depth, int score, Move move, int bound)
{
    if (!search_control.hash_mode || !hash_entries)
        return;
    if (score <= -9800)
        score -= ply;
    else if (score >= 9799)
        score += ply;

    uint64_t key = pos->key;
    uint32_t lock = uint32_t(key >> 32);
    uint8_t age = uint8_t(search_control.generation);
    HashSlot* bucket = hash_bucket(key);
    HashEntry old[HASH_BUCKET];
    for (int i = 0; i < HASH_BUCKET; i++)
        old[i] = read_slot(&bucket[i]);

    int target = -1;
    // A slot with the same lock is looked for first, because find_entry stops at the first match
    // and would not see a second one. A deeper entry survives unless it is an upper bound: against
    // stored depth 8, depth 4 is dropped and depth 5 replaces it.
    for (int i = 0; i < HASH_BUCKET; i++) {
        if (old[i].lock == lock) {
            if (depth < old[i].depth - 3 && old[i].bound != BOUND_UPPER)
                return;
            target = i;
            break;
        }
    }
    // Next choice is the first slot left by another search, whatever its depth.
    for (int i = 0; target < 0 && i < HASH_BUCKET; i++) {
        if (old[i].age != age)
            target = i;
    }
    // With the bucket full of current entries the shallowest gives way, unless the new result is
    // more than 7 plies shallower: against depth 12, depth 4 is dropped and depth 5 is stored.
    if (target < 0) {
        target = 0;
        for (int i = 1; i < HASH_BUCKET; i++) {
            if (old[i].depth < old[target].depth)
                target = i;
        }
        if (depth < old[target].depth - 7)
            return;
    }

    HashEntry e;
    e.lock = lock;
    e.move = move;
    e.score = int16_t(score);
    e.depth = int8_t(depth);
    e.bound = uint8_t(bound);
    e.age = age;
    e.rule50 = pos->rule50;
    // Computed last, since it covers the fields set above.
    e.check = entry_check(key, e);
    write_slot(&bucket[target], e);
}

// A pawn move by capture, en passant, single or double push.
static int pawn_move_is_plausible(const Position* pos, int side, int from, int to)
{
    int push = pawn_push[side];
    // A diagonal step needs something to capture. On the en passant square, that is an enemy pawn
    // one step behind an empty destination.
    if (pawn_attacks[side][from] & square_bit(to)) {
        if (to == pos->ep_square)
            return !pos->board[to] && pos->board[to - push] == piece_code(side ^ 1, PAWN);
        return pos->board[to] != EMPTY;
    }
    if (to == from + push)
        return !pos->board[to];
    uint64_t second_rank = side == WHITE ? RANK_2 : RANK_7;
    return to == from + 2 * push && (second_rank & square_bit(from)) && !pos->board[from + push] && !pos->board[to];
}

// Castling only with the right, its king and rook in place, the path empty
// and the destination on the g- or c-file of the back rank as the flag says.
static int castling_is_plausible(const Position* pos, int side, int from, int to, int flags)
{
    if (flags != FLAG_Q_OR_KINGSIDE && flags != FLAG_N_OR_QUEENSIDE)
        return 0;
    int king_side = flags == FLAG_Q_OR_KINGSIDE;
    // The rights are numbered two per side, kingside first, so side 1 queenside is bit 3. The same
    // index serves the rook, touch and empty-path tables.
    int right = 2 * side + !king_side;
    if (!(pos->castling_rights & (1 << right)))
        return 0;
    if (to != make_square(king_side ? 6 : 2, side == WHITE ? 0 : 7))
        return 0;
    int rook = pos->castle_rook[right];
    if (rook == NO_SQUARE || pos->board[rook] != piece_code(side, ROOK))
        return 0;
    if (!(pos->castle_touch[right] & square_bit(from)))
        return 0;
    return !(pos->castle_empty[right] & occupancy(pos));
}

// Checks a move of unknown origin against the board without generating moves. It runs before
// is_legal in move_is_usable, so that test sees only moves that fit the pieces on the board.
int hash_move_is_pseudo_legal(const Position* pos, int side, Move move)
{
    int from = move_from(move), to = move_to(move), flags = move_flags(move);
    if (from == to)
        return 0;
    int piece = pos->board[from];
    if (piece == EMPTY || piece_colour(piece) != side)
        return 0;
    int victim = pos->board[to];
    if (victim != EMPTY && (piece_colour(victim) == side || piece_type(victim) == KING))
        return 0;
    uint64_t last_rank = side == WHITE ? RANK_8 : RANK_1;
    int type = piece_type(piece);
    // The same flag bits mean castling for a king and promotion for a pawn, so the piece type
    // decides how to read them. flags & (flags - 1) is nonzero when more than one bit is set.
    if (flags) {
        if (type == KING)
            return castling_is_plausible(pos, side, from, to, flags);
        // A promotion: one piece flag, and only onto the last rank.
        if (type != PAWN || (flags & (flags - 1)) || !(last_rank & square_bit(to)))
            return 0;
        return pawn_move_is_plausible(pos, side, from, to);
    }
    switch (type) {
    case KNIGHT:
        return (knight_attacks[from] & square_bit(to)) != 0;
    case BISHOP:
        return (bishop_rays[from] & square_bit(to)) && !(between_squares[from][to] & occupancy(pos));
    case ROOK:
        return (rook_rays[from] & square_bit(to)) && !(between_squares[from][to] & occupancy(pos));
    case QUEEN:
        return ((bishop_rays[from] | rook_rays[from]) & square_bit(to)) &&
               !(between_squares[from][to] & occupancy(pos));
    case KING:
        return (king_attacks[from] & square_bit(to)) != 0;
    case PAWN:
        // A pawn reaching the last rank without a promotion flag is refused.
        return !(last_rank & square_bit(to)) && pawn_move_is_plausible(pos, side, from, to);
    }
    return 0;
}

void hash_pv(Position* pos, int ply, uint16_t* pv)
{
    // Follows the moves already in pv, then continues with table moves from the first MOVE_NONE.
    // Each level plays its move, recurses and takes it back, so the position ends as it began.
    Move move = pv[ply];
    if (move != MOVE_NONE) {
        if (!move_is_usable(pos, move))
            return;
    } else {
        if (!search_control.hash_mode || !hash_entries)
            return;
        HashEntry e;
        if (!find_entry(pos->key, &e))
            return;
        if (e.move == MOVE_NONE) {
            if (e.depth >= 0)
                pv[ply + 1] = MOVE_NONE;
            return;
        }
        if (!move_is_usable(pos, e.move) || e.depth < 0)
            return;
        // Terminating the next ply first makes the recursive call consult the table instead of a
        // stale move. If the position is a draw, pv[ply] is still MOVE_NONE and the line ends
        // here.
        pv[ply + 1] = MOVE_NONE;
        if (is_draw(pos, 0))
            return;
        move = e.move;
    }
    pv[ply] = move;
    make_move(pos, move);
    // Bounds the recursion when table moves lead on without end; the last level is ply 66, and the
    // highest index written is 67.
    if (ply + 1 < 67)
        hash_pv(pos, ply + 1, pv);
    unmake_move(pos);
}

void estimate_hashfull()
{
    search_control.hash_fill = 0;
    if (hash_entries < 3000 || !hash_table)
        return;
    uint8_t age = uint8_t(search_control.generation);
    int count = 0;
    // Samples 1000 neighbouring slots around the middle and counts those stored by the current
    // search: 250 matches give a fill of 0.25. The size test above keeps the range inside the
    // table.
    for (uint32_t i = hash_entries / 2 - 500; i <= hash_entries / 2 + 499; i++)
        count += read_slot(&hash_table[i]).age == age;
    search_control.hash_fill = count * 0.001f;
}
