// Fresh temporary directories for tests, on any system.
#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// Creates a new, empty directory below the system's temporary directory.
inline std::string new_temp_dir(const std::string& prefix)
{
    static std::mt19937_64 draw(std::random_device{}());
    for (;;) {
        std::filesystem::path p = std::filesystem::temp_directory_path() / (prefix + std::to_string(draw() % 1000000000));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec))
            return p.string();
    }
}
