/*
 * Splits one EPD line into fixed-size text fields in a single pass: first the position, then any
 * move counters, then one operation after another up to its ";". Text too long for its buffer is
 * cut, so a malformed line gives shortened or empty fields and no error.
 */
#include "tools/epd.h"

#include <cstring>

#include "frontend/settings.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// The operand's field for an opcode, or null for an opcode the engine ignores.
char* operand_field(EpdRecord* r, const char* opcode, unsigned* capacity)
{
    struct Slot {
        const char* name;
        char* field;
        unsigned capacity;
    } slots[] = {
        {"bm", r->bm, sizeof r->bm}, {"am", r->am, sizeof r->am}, {"ce", r->ce, sizeof r->ce},
        {"sc", r->sc, sizeof r->sc}, {"gr", r->gr, sizeof r->gr}, {"id", r->id, sizeof r->id},
        {"c0", r->c0, sizeof r->c0},
    };
    for (const Slot& s : slots) {
        if (std::strcmp(s.name, opcode) == 0) {
            *capacity = s.capacity;
            return s.field;
        }
    }
    return nullptr;
}

} // namespace

int parse_epd_line(const char* line, EpdRecord* out)
{
    // Zeroing also terminates fen, which the memcpy below fills without a terminator.
    std::memset(out, 0, sizeof *out);

    // The position: everything before the fourth blank.
    const char* p = line;
    int blanks = 0;
    // Each blank counts, so two in a row count as two; with fewer than four, the whole line is the
    // position.
    while (*p && !(is_blank(*p) && ++blanks == 4))
        p++;
    size_t fen_len = size_t(p - line);
    if (fen_len > sizeof out->fen - 1)
        fen_len = sizeof out->fen - 1;
    std::memcpy(out->fen, line, fen_len);
    // Move counters of a full FEN.
    while (*p && (is_blank(*p) || (*p >= '0' && *p <= '9')))
        p++;

    char opcode[64];
    char operand[264];
    for (;;) {
        while (is_blank(*p))
            p++;
        const char* start = p;
        int op_len = 0, arg_len = 0;
        bool in_opcode = true;
        for (; *p && *p != ';'; p++) {
            // The first blank after the opcode switches to the operand. Blanks are not stored, so
            // "bm Nf3 Nc3;" gives the operand "Nf3Nc3".
            if (is_blank(*p)) {
                in_opcode = false;
            } else if (in_opcode) {
                if (op_len < int(sizeof opcode) - 1)
                    opcode[op_len++] = *p;
            } else if (arg_len < int(sizeof operand) - 1) {
                operand[arg_len++] = *p;
            }
        }
        // An operation without its ";" and an empty one end the line.
        if (*p != ';' || p == start)
            break;
        opcode[op_len] = 0;
        operand[arg_len] = 0;
        unsigned capacity = 0;
        if (char* field = operand_field(out, opcode, &capacity))
            copy_text_field(field, capacity, operand);
        p++;
    }
    return 1;
}
