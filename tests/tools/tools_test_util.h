// Shared set-up for the tool tests: tables, the game block, a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "support/engine_tables.h"
#include "board/bitboard.h"
#include "search/thread_data.h"
#include "search/zobrist.h"

inline void tools_test_init()
{
    init_board_tables();
}

inline void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path); // text mode: lines end in LF whatever the system writes
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

// Runs each test in a fresh folder of its own (the tools write fixed file
// names into the working directory) and returns to the project root after.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools_test_init();
        home = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path()
            / ("ormick_tools_" + std::to_string(getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path home, dir;
};
