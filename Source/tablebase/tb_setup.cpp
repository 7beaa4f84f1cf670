/*
 * Rebuilds the registry of endgame tables from a path list. Each call first drops the old
 * directories, tables and cached DTZ tables, then splits a private copy of the list and offers
 * names of three to six men to tb_register, which keeps those whose file it finds. A list that
 * names no file stops after the dropping, which leaves the tables off.
 */
#include "tablebase/tablebase.h"

#include <cstdio>
#include <cstring>

#include "frontend/options.h"
#include "frontend/output.h"
#include "tablebase/tb_probe.h"
#include "tablebase/tbcore.h"

namespace {

constexpr char LETTERS[] = "QRBNP";  // X, Y, Z, W run over these, in this order

char* path_copy;
bool set_up_once;

void register_all()
{
    char name[16];
    auto add = [&](const char* format, auto... letters) {
        snprintf(name, sizeof name, format, LETTERS[letters]...);
        tb_register(name);
    };
    for (int x = 0; x < 5; x++)
        add("K%cvK", x);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            add("K%cvK%c", x, y);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            add("K%c%cvK", x, y);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = 0; z < 5; z++)
                add("K%c%cvK%c", x, y, z);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                add("K%c%c%cvK", x, y, z);
    // With two men a side, z starts at x, and w may not come before y when both sides lead with
    // the same letter, so each pairing is named once. KQRvKQQ (0, 1, 0, 0) is skipped because
    // KQQvKQR has already come. The 15 pairs a side thus give 120 names, not 225.
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = x; z < 5; z++)
                for (int w = z; w < 5; w++)
                    if (z != x || y <= w)
                        add("K%c%cvK%c%c", x, y, z, w);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = 0; w < 5; w++)
                    add("K%c%c%cvK%c", x, y, z, w);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = z; w < 5; w++)
                    add("K%c%c%c%cvK", x, y, z, w);
}

}  // namespace

void tb_setup_paths(const char* paths)
{
    if (!set_up_once) {
        tb_init_index_tables();
        tb_create_load_lock();
        set_up_once = true;
    }
    delete[] path_copy;
    path_copy = nullptr;
    tb_directories.clear();
    tb_clear_registry();
    tb_dtz_cache_clear();
    if (names_no_file(paths))
        return;
    size_t length = strlen(paths);
    path_copy = new char[length + 1];
    memcpy(path_copy, paths, length + 1);
    for (char* p = path_copy; *p;) {
        if (*p == ';') {
            *p++ = 0;
            continue;
        }
        // The list keeps pointers into path_copy, which must therefore live until the next set-up.
        // Empty parts, as in a;;b, add no directory.
        tb_directories.push_back(p);
        while (*p && *p != ';')
            p++;
    }
    register_all();
    char line[64];
    format_text(line, sizeof line, "info string found %d tablebases", int(tb_piece_tables.size() + tb_pawn_tables.size()));
    print_line(line);
}
