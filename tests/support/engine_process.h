// Runs the real engine program over pipes, as a chess interface does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the program reads as its standard input, when no input file is given:
// - STDIN_PIPE: a pipe;
// - STDIN_MESSAGES: a pipe that keeps each write a message of its own (a
//   message-mode named pipe on Windows; elsewhere, where pipes carry bytes
//   only, the ordinary pipe);
// - STDIN_TERMINAL: a pseudo-terminal, as a user typing (written text is
//   typed; a line is ended by "\r", the Enter key); only where
//   terminal_input_available();
// - STDIN_CLOSED: nothing at all, the descriptor or handle closed.
enum StdinForm { STDIN_PIPE, STDIN_MESSAGES, STDIN_TERMINAL, STDIN_CLOSED };
bool terminal_input_available();

class EngineProcess {
public:
    // Starts the program (the engine unless said) with the switches in a
    // fresh working directory of its own (named after dir) below the test
    // temporary directory.
    // With an input file, the program reads that file as its standard input
    // instead of a pipe (write and close_input then do nothing).
    // With full_nonblocking_output, the program's end of its output pipe
    // does not wait when the pipe is full (O_NONBLOCK; PIPE_NOWAIT on
    // Windows), and the pipe is full of empty lines when the program starts,
    // as for a client a moment behind in reading.
    EngineProcess(const std::vector<std::string>& switches, const std::string& dir,
                  const std::string& program = ORMICK_ENGINE, const std::string& input_file = "",
                  StdinForm form = STDIN_PIPE, bool full_nonblocking_output = false);
    ~EngineProcess();

    // Writes the text as it is (no line end added); on a message pipe the
    // text is one message, an empty text an empty message.
    void write(const std::string& text);
    void send(const std::string& line) { write(line + "\n"); }
    void close_input();
    // Closes the reading end of the program's output, as a client that dies
    // does; nothing more is read.
    void close_output();
    // Whether the program ends within ms milliseconds (a bound on a hang).
    bool ends_within(int ms);
    // The next output line without its line end; false when the program ended
    // its output or nothing came for a long while (a hang).
    bool read_line(std::string* line);
    // Reads lines until one begins with prefix; all lines read, that one last.
    std::vector<std::string> read_until(const std::string& prefix);
    // Reads lines until one begins with prefix (true), or until no line
    // comes for ms milliseconds or the output ends (false, no failure).
    bool wait_for(const std::string& prefix, int ms);
    // Everything up to the end of the output, then the exit code (-1 if killed).
    std::vector<std::string> read_to_end();
    int wait_exit();
    // After wait_exit: the signal that ended the program (0 when it exited,
    // was killed for a hang, or where programs end by no signal), and
    // whether its output ended with it rather than by a hang.
    int end_signal() const { return end_signal_; }
    bool hung() const { return hung_; }
    const std::string& directory() const { return dir_; }

private:
    // The next line: 1, 0 at the end of the output, -1 when none came
    // within ms milliseconds.
    int next_line(std::string* line, int ms);
    // The system's side: the bytes of the output that come within ms
    // milliseconds (0 at its end, -1 when none came), and the exit code
    // (killed first when the program hung). The output ends when the program
    // has ended and all it wrote is read, even while its pipe stays open:
    // a wineserver that a Windows program started under Wine holds that
    // program's pipes for as long as any other Wine program runs.
    int read_chunk(char* chunk, int size, int ms);
    int reap(bool kill_first);

    // The process and the two pipe ends, as the system names them.
    intptr_t process_ = -1, in_ = -1, out_ = -1;
    std::string buffer_, dir_;
    bool ended_ = false, hung_ = false;
    bool exited_ = false; // the program has ended (and, on POSIX, been reaped)
    int status_ = 0;      // POSIX: its wait status then
    int end_signal_ = 0;
};

// Output of one whole run with the switches and the input text.
struct RunResult {
    std::vector<std::string> lines;
    int exit_code;
};
RunResult run_engine(const std::vector<std::string>& switches, const std::string& input, const std::string& dir,
                     const std::string& program = ORMICK_ENGINE);
// A working-directory name of the running test's own.
std::string test_dir();
// The lines that begin with prefix.
std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& prefix);
