/*
 * Makes one complete run through the callback start, collecting the output and exit code, and
 * repeats it at most once, when the first run's end matches emulator_fault_at_end().
 */
#include "run_to_end.h"

#include <csignal>
#include <cstdio>

static bool emulator_fault_at_end(bool windows_program, const EngineProcess& e, const EndedRun& run,
                                  const std::function<bool(const std::vector<std::string>&)>& complete)
{
    return windows_program && e.end_signal() == SIGSEGV && !e.hung() && complete(run.lines);
}

EndedRun run_to_end(bool windows_program,
                    const std::function<std::unique_ptr<EngineProcess>(std::vector<std::string>&)>& start,
                    const std::function<bool(const std::vector<std::string>&)>& complete)
{
    EndedRun run;
    for (run.starts = 1;; run.starts++) {
        // Lines of a first run must not mix with those of the second.
        run.lines.clear();
        std::unique_ptr<EngineProcess> e = start(run.lines);
        // Output is drained before the wait, since a program blocked on a full pipe would never
        // exit.
        std::vector<std::string> rest = e->read_to_end();
        run.lines.insert(run.lines.end(), rest.begin(), rest.end());
        run.exit_code = e->wait_exit();
        // The second run returns here whatever its end, without asking complete.
        if (run.starts == 2 || !emulator_fault_at_end(windows_program, *e, run, complete))
            return run;
        // Seen in the test's output, so that a fault that comes back often
        // does not hide behind the retry.
        std::printf("run_to_end: the emulator's process ended by signal %d after the whole output; the run "
                    "is made once more\n",
                    e->end_signal());
        std::fflush(stdout);
    }
}
