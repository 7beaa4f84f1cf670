// Shared set-up of the hand-crafted evaluation tests: tables, thread blocks,
// positions, mirrored FENs and captured trace output.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_tables.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "eval/eval_params.h"
#include "eval/hce.h"
#include "frontend/settings.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

namespace hce_test {

inline void init_tables()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    init_board_tables();
    settings_init_defaults();
    kpk_bitbase_init();
}

// A zeroed block with its parameter table rebuilt from the built-in values.
struct Block {
    ThreadData* td;
    Block()
    {
        init_tables();
        eval_params_set();
        td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
        td->pos.owner = td;
        td->ply = 1;
        init_move_lists(td);
    }
    ~Block() { std::free(td); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    Position* set(const std::string& fen)
    {
        EXPECT_EQ(position_from_fen(&td->pos, fen.c_str()), 0) << fen;
        return &td->pos;
    }
    // Evaluation for the side to move.
    int eval(int ply = 1, int trace = 0) { return evaluate_hce(td, td->pos.side_to_move, ply, trace); }
    int eval(const std::string& fen, int ply = 1)
    {
        set(fen);
        return eval(ply);
    }
    const EvalWork& work() const { return td->eval_work; }
};

// Placement field of a FEN as 8 rank strings, rank 8 first, one char a square.
inline std::vector<std::string> board_rows(const std::string& placement)
{
    std::vector<std::string> rows(1);
    for (char ch : placement) {
        if (ch == '/')
            rows.emplace_back();
        else if (ch >= '1' && ch <= '8')
            rows.back().append(size_t(ch - '0'), '.');
        else
            rows.back() += ch;
    }
    return rows;
}

inline std::string placement_of(const std::vector<std::string>& rows)
{
    std::string out;
    for (size_t r = 0; r < rows.size(); r++) {
        if (r)
            out += '/';
        int empty = 0;
        for (char ch : rows[r]) {
            if (ch == '.') {
                empty++;
                continue;
            }
            if (empty)
                out += char('0' + empty);
            empty = 0;
            out += ch;
        }
        if (empty)
            out += char('0' + empty);
    }
    return out;
}

inline char swap_case(char ch) { return char(std::isupper(ch) ? std::tolower(ch) : std::toupper(ch)); }

// The first four FEN fields of the position seen with colours swapped (board
// turned over ranks, side to move swapped) or with files mirrored (castling dropped).
inline std::string mirrored_fen(const std::string& fen, bool colours, bool files)
{
    std::string fields[4];
    size_t pos = 0;
    for (int i = 0; i < 4; i++) {
        while (pos < fen.size() && fen[pos] == ' ')
            pos++;
        size_t end = fen.find(' ', pos);
        if (end == std::string::npos)
            end = fen.size();
        fields[i] = fen.substr(pos, end - pos);
        pos = end;
    }
    std::vector<std::string> rows = board_rows(fields[0]);
    std::string side = fields[1], castling = fields[2], ep = fields[3];
    if (colours) {
        std::vector<std::string> turned(rows.rbegin(), rows.rend());
        for (std::string& row : turned)
            for (char& ch : row)
                if (ch != '.')
                    ch = swap_case(ch);
        rows = turned;
        side[0] = side[0] == 'w' ? 'b' : 'w';
        if (castling != "-") {
            std::string swapped;
            for (char ch : castling)
                swapped += swap_case(ch);
            castling = swapped;
        }
        if (ep != "-")
            ep[1] = char('1' + '8' - ep[1]);
    }
    if (files) {
        for (std::string& row : rows)
            row = std::string(row.rbegin(), row.rend());
        castling.resize(1);
        castling[0] = '-';
        if (ep != "-")
            ep[0] = char('a' + 'h' - ep[0]);
    }
    std::string out = placement_of(rows);
    for (const std::string* field : {&side, &castling, &ep})
        out.append(" ").append(*field);
    return out;
}

// Positions (first four FEN fields) of an EPD file of the shared test data.
inline std::vector<std::string> epd_positions(const std::string& name, size_t limit)
{
    std::vector<std::string> out;
    std::ifstream in(testdata_path(name));
    std::string line;
    while (out.size() < limit && std::getline(in, line)) {
        size_t end = 0;
        for (int field = 0; field < 4 && end != std::string::npos; field++)
            end = line.find(' ', end + (field ? 1 : 0));
        if (end != std::string::npos)
            out.push_back(line.substr(0, end));
    }
    return out;
}

// Everything the call writes to standard output.
template <class F> std::string captured_stdout(F&& call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

inline int mg_of(const EvalParam* p) { return score_mg(p->packed); }
inline int eg_of(const EvalParam* p) { return score_eg(p->packed); }

} // namespace hce_test
