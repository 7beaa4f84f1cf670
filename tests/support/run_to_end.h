// A whole run of a program: started, driven, read to the
// end of its output and waited for.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"

struct EndedRun {
    std::vector<std::string> lines; // all output, what the driver read first
    int exit_code;
    int starts; // 2 when the run was made once more
};

// Starts the program (the Windows one under Wine when windows_program) with
// start, which may also drive it (the lines it reads meanwhile it appends to
// its argument), then reads the rest of the output and waits for its end.
// Under Wine the emulator's process can be killed by SIGSEGV after the
// program has written all it had to and ended its work: a thread of the
// emulator, still tearing down, is sent the signal meant to end it and
// cannot take it. The program itself did nothing wrong, so that end, and
// only that one (the Windows launch, the output ended and complete, then
// signal 11), makes the whole run once more, with a line on standard output
// that says so; the second run's end stands.
EndedRun run_to_end(bool windows_program,
                    const std::function<std::unique_ptr<EngineProcess>(std::vector<std::string>&)>& start,
                    const std::function<bool(const std::vector<std::string>&)>& complete);
