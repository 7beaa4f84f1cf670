/*
 * Converts positions to and from fixed-size records and keeps those records in files that can be
 * extended by later runs. Packing and unpacking rely on the same ascending walk over the occupied
 * squares, so the men need no squares of their own. Both the writer and the reader check the
 * header first and work out the record count from the file size, which makes a partial record at
 * the end harmless to count.
 */
#include "train_data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "board/bitboard.h"

TrainRecord train_record_from(const Position* pos, int score, int result, int fullmove, bool game_start)
{
    // Zeroed first because the piece codes are ORed into men below.
    TrainRecord r{};
    r.occupied = occupancy(pos);
    int n = 0;
    for (uint64_t b = r.occupied; b; n++) {
        int code = pos->board[pop_lsb(&b)];
        // Two men share a byte: man 5 goes to the high nibble of byte 2. The 16 bytes hold at most
        // 32 men.
        r.men[n / 2] |= uint8_t(code << (n % 2 * 4));
    }
    // Clamped evenly on both sides, so a stored score can be negated within 16 bits; 40000 is kept
    // as 32767.
    r.score = int16_t(score < -32767 ? -32767 : score > 32767 ? 32767 : score);
    r.result = uint8_t(result);
    // Bit 0 is the side to move, the four castling rights shift up to bits 1-4, and the game start
    // is bit 5.
    r.flags = uint8_t((pos->side_to_move == BLACK ? TRAIN_BLACK_TO_MOVE : 0)
                      | (pos->castling_rights & 15) << TRAIN_CASTLING_SHIFT | (game_start ? TRAIN_GAME_START : 0));
    r.ep_square = pos->ep_square;
    r.rule50 = pos->rule50;
    r.fullmove = uint16_t(fullmove < 1 ? 1 : fullmove > 65535 ? 65535 : fullmove);
    return r;
}

void train_record_to_position(const TrainRecord* r, Position* pos)
{
    board_clear(pos);
    int n = 0;
    for (uint64_t b = r->occupied; b; n++) {
        int sq = pop_lsb(&b);
        int code = (r->men[n / 2] >> (n % 2 * 4)) & 15;
        board_put_piece(pos, piece_colour(code), piece_type(code), sq);
    }
    pos->side_to_move = uint8_t(r->flags & TRAIN_BLACK_TO_MOVE ? BLACK : WHITE);
    char castling[5];
    int k = 0;
    // Bit order must match the letters: rights 0 and 3 give "Kq". Five characters leave room for
    // all four and the terminator.
    for (int right = 0; right < 4; right++)
        if (r->flags >> (TRAIN_CASTLING_SHIFT + right) & 1)
            castling[k++] = "KQkq"[right];
    castling[k] = 0;
    board_set_castling(pos, castling);
    // A value beyond NO_SQUARE in the file is read as no square, which keeps later indexing within
    // range.
    pos->ep_square = r->ep_square <= NO_SQUARE ? r->ep_square : uint8_t(NO_SQUARE);
    pos->rule50 = r->rule50;
    // Comes last, once the men, side, castling rights and en passant square are all in place.
    board_compute_keys(pos);
}

static bool header_ok(const uint8_t* h)
{
    uint32_t size;
    // The stored record size rejects a file whose records have another layout, even when its magic
    // matches.
    std::memcpy(&size, h + 8, 4);
    return std::memcmp(h, TRAIN_MAGIC, 8) == 0 && size == sizeof(TrainRecord);
}

static void write_header(uint8_t* h)
{
    uint32_t size = sizeof(TrainRecord);
    std::memcpy(h, TRAIN_MAGIC, 8);
    std::memcpy(h + 8, &size, 4);
}

// Counts the records of an open data file that start a game.
static int64_t count_games(FILE* f, int64_t records)
{
    std::vector<TrainRecord> chunk(1 << 16);
    int64_t games = 0;
    std::fseek(f, TRAIN_HEADER_BYTES, SEEK_SET);
    for (int64_t done = 0; done < records;) {
        size_t want = size_t(std::min<int64_t>(records - done, int64_t(chunk.size())));
        size_t got = std::fread(chunk.data(), sizeof(TrainRecord), want, f);
        for (size_t i = 0; i < got; i++)
            games += (chunk[i].flags & TRAIN_GAME_START) != 0;
        // A short read ends the count early; otherwise a read returning nothing would loop for
        // ever.
        if (got < want)
            break;
        done += int64_t(got);
    }
    return games;
}

bool train_writer_open(TrainWriter* w, const char* path)
{
    *w = TrainWriter{nullptr, 0, 0};
    std::error_code ec;
    int64_t size = std::filesystem::exists(path, ec) ? int64_t(std::filesystem::file_size(path, ec)) : 0;
    if (ec) {
        std::fprintf(stderr, "can't read %s\n", path);
        return false;
    }
    if (size > 0) {
        uint8_t h[TRAIN_HEADER_BYTES] = {};
        FILE* f = std::fopen(path, "rb");
        bool ok = f && std::fread(h, 1, sizeof h, f) == sizeof h && header_ok(h);
        if (ok) {
            // The division drops a partial record: a file of 118 bytes has 106 after the header,
            // so 3 records, and is cut to 108 bytes below.
            w->records = (size - TRAIN_HEADER_BYTES) / int64_t(sizeof(TrainRecord));
            w->games = count_games(f, w->records);
        }
        if (f)
            std::fclose(f);
        if (!ok) {
            std::fprintf(stderr, "%s is not a training data file\n", path);
            return false;
        }
        // A run cut off in the middle of a record leaves a piece of one.
        int64_t whole = TRAIN_HEADER_BYTES + w->records * int64_t(sizeof(TrainRecord));
        // Must happen before the file is opened for appending, or the leftover bytes would shift
        // every new record out of place.
        if (whole != size)
            std::filesystem::resize_file(path, uintmax_t(whole), ec);
        if (ec) {
            std::fprintf(stderr, "can't cut the partial record off %s\n", path);
            return false;
        }
    }
    w->file = std::fopen(path, "ab");
    if (!w->file) {
        std::fprintf(stderr, "can't write %s\n", path);
        return false;
    }
    // A missing and an empty file both arrive here with size 0 and get a header, flushed at once
    // so that a run stopped before its first record leaves a valid file.
    if (size == 0) {
        uint8_t h[TRAIN_HEADER_BYTES];
        write_header(h);
        if (std::fwrite(h, 1, sizeof h, w->file) != sizeof h || std::fflush(w->file) != 0) {
            std::fprintf(stderr, "can't write %s\n", path);
            train_writer_close(w);
            return false;
        }
    }
    return true;
}

bool train_writer_append(TrainWriter* w, const TrainRecord* records, int64_t n)
{
    // The counts change only after both the write and the flush succeed.
    if (std::fwrite(records, sizeof(TrainRecord), size_t(n), w->file) != size_t(n) || std::fflush(w->file) != 0)
        return false;
    w->records += n;
    for (int64_t i = 0; i < n; i++)
        w->games += (records[i].flags & TRAIN_GAME_START) != 0;
    return true;
}

void train_writer_close(TrainWriter* w)
{
    if (w->file)
        std::fclose(w->file);
    // Cleared so that a second close does nothing.
    w->file = nullptr;
}

bool train_file_read(const char* path, std::vector<TrainRecord>* out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "can't open %s\n", path);
        return false;
    }
    uint8_t h[TRAIN_HEADER_BYTES] = {};
    bool ok = std::fread(h, 1, sizeof h, f) == sizeof h && header_ok(h);
    if (!ok) {
        std::fprintf(stderr, "%s is not a training data file\n", path);
    } else {
        std::fseek(f, 0, SEEK_END);
        int64_t records = (int64_t(std::ftell(f)) - TRAIN_HEADER_BYTES) / int64_t(sizeof(TrainRecord));
        std::fseek(f, TRAIN_HEADER_BYTES, SEEK_SET);
        size_t start = out->size();
        out->resize(start + size_t(records));
        size_t got = std::fread(out->data() + start, sizeof(TrainRecord), size_t(records), f);
        // Shrinks out to what was really read. After a read error the records that did arrive stay
        // in out although the function returns false.
        out->resize(start + got);
        ok = got == size_t(records);
        if (!ok)
            std::fprintf(stderr, "read error in %s\n", path);
    }
    std::fclose(f);
    return ok;
}
