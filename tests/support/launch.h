// The ways a client of this machine starts the engine: the program of this
// build, and the Windows program under the emulator (from the Linux build,
// where `make windows` has built it and the emulator is installed).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct Launch {
    const char* name;
    std::string program;             // what the client executes
    std::vector<std::string> first;  // the words before the engine's own switches
    std::string unavailable;         // why this way cannot be tried here, or empty
};

inline void PrintTo(const Launch& l, std::ostream* os)
{
    *os << l.name;
}

inline Launch native_launch()
{
    return {"native", ORMICK_ENGINE, {}, ""};
}

inline Launch windows_launch()
{
#ifdef ORMICK_UNDER_EMULATOR
    return {"windows", "", {}, "this is the Windows build: its own program is the native launch"};
#else
    Launch l{"windows", ORMICK_WINE, {ORMICK_WINDOWS_ENGINE}, ""};
    if (l.program.empty() || l.program.find("NOTFOUND") != std::string::npos)
        l.unavailable = "the emulator (wine) is not installed";
    else if (!std::ifstream(ORMICK_WINDOWS_ENGINE))
        l.unavailable = std::string(ORMICK_WINDOWS_ENGINE) + " is not built (make windows)";
    return l;
#endif
}

// Whether the launch runs the Windows program.
inline bool runs_windows_program(const Launch& l)
{
#ifdef ORMICK_UNDER_EMULATOR
    (void)l;
    return true;
#else
    return std::string(l.name) == "windows";
#endif
}

// A file or folder of this machine by its full Windows name, as a Windows
// program takes it (the emulator shows the Linux root as drive Z:).
inline std::string windows_full_name(const std::string& path)
{
    std::string name = std::filesystem::absolute(path).lexically_normal().string();
    for (char& c : name)
        if (c == '/')
            c = '\\';
#ifdef ORMICK_UNDER_EMULATOR
    return name;
#else
    return "Z:" + name;
#endif
}

inline std::vector<Launch> all_launches()
{
    return {native_launch(), windows_launch()};
}

// The launch as one command line, as a client that runs a command takes it.
inline std::string launch_command(const Launch& l)
{
    std::string c = l.program;
    for (const std::string& w : l.first)
        c += " " + w;
    return c;
}

inline std::vector<std::string> launch_args(const Launch& l, const std::vector<std::string>& switches)
{
    std::vector<std::string> args = l.first;
    args.insert(args.end(), switches.begin(), switches.end());
    return args;
}

inline std::string launch_name(const testing::TestParamInfo<Launch>& info)
{
    return info.param.name;
}

// A test run once for each launch; a launch that cannot be tried here is skipped.
class LaunchTest : public ::testing::TestWithParam<Launch> {
protected:
    void SetUp() override
    {
        if (!GetParam().unavailable.empty())
            GTEST_SKIP() << GetParam().unavailable;
    }
};
