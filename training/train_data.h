// Training positions on disk: a 12-byte header, then 32-byte records, each a
// whole position with the search score and the game's result. Files only
// grow: a run that is cut off loses at most the record it was writing, and
// a new run appends after the last whole record.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "board/position.h"

// In memory as on disk (little-endian, no padding).
struct TrainRecord {
    uint64_t occupied;  // occupied squares
    uint8_t men[16];    // their piece codes in ascending square order, low nibble first
    int16_t score;      // search score in centipawns, for the side to move
    uint8_t result;     // game result for the side to move: 0 loss, 1 draw, 2 win
    uint8_t flags;      // TRAIN_* bits
    uint8_t ep_square;  // NO_SQUARE for none
    uint8_t rule50;
    uint16_t fullmove;
};
static_assert(sizeof(TrainRecord) == 32, "records are 32 bytes on disk");

constexpr uint8_t TRAIN_BLACK_TO_MOVE = 1;
constexpr int TRAIN_CASTLING_SHIFT = 1;     // bits 1-4: castling rights K, Q, k, q
constexpr uint8_t TRAIN_GAME_START = 0x20;  // the first kept position of its game

constexpr char TRAIN_MAGIC[8] = {'O', 'R', 'M', 'T', 'R', 'A', 'I', 'N'};
constexpr int TRAIN_HEADER_BYTES = 12;      // magic, then the record size as u32

// Packs a position (castling with the usual rooks) with its score and result.
TrainRecord train_record_from(const Position* pos, int score, int result, int fullmove, bool game_start);
// Sets pos (keys included) from a record; the owner's history is emptied.
void train_record_to_position(const TrainRecord* r, Position* pos);

// Result for the side to move of a record: 0, 0.5 or 1.
inline float train_result_value(const TrainRecord* r) { return 0.5f * r->result; }

// An appendable data file.
struct TrainWriter {
    FILE* file;
    int64_t records;  // in the file, this run's included
    int64_t games;    // records that start a game
};

// Opens path for appending, creating it with its header when it is missing
// or empty; an existing file must carry the header, and a partial record at
// its end is cut off. Counts what the file holds. False (with a message on
// stderr) when the file cannot be used.
bool train_writer_open(TrainWriter* w, const char* path);
// Appends records and flushes them to the file; false on a write error.
bool train_writer_append(TrainWriter* w, const TrainRecord* records, int64_t n);
void train_writer_close(TrainWriter* w);

// Appends the whole records of a data file to out; false (with a message on
// stderr) when it cannot be read or is not a data file.
bool train_file_read(const char* path, std::vector<TrainRecord>* out);
