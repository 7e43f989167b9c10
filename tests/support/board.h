// A GT board in a temporary folder, made by hand for one test: GT.CNF,
// GTUSER.BBS, the user control files, and a configured copy of the built
// zelk that is run as the BBS's batch runs it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/caller_record.h"
#include "config/config_record.h"
#include "examples/user_record.h"
#include "support/temp_dir.h"
#include "window/console_backend.h"

namespace zelk::test {

// One user control record, laid out by hand for version '1' (176 bytes) or
// '2' (512 bytes).
using board_files::User;
using board_files::user_record;

// One 66-byte CallerRecord, zeros after each text's NUL.
std::string caller_record(std::string_view name, std::string_view city, std::int16_t total_calls,
                          std::int16_t calls_today);

// Midnight of a date in UTC, as a stored last run day: the runs of the
// tests are in UTC unless they name a zone.
std::int32_t utc_midnight(int y, int m, int d);

// ZELK.DAY as a run on this machine writes it: the day's stamp as an
// unsigned 32-bit number, then `pending` (" LIST", " EMPTY" or nothing),
// then " @" and this machine's host name, CR LF.
std::string board_day_file(std::int64_t stamp, const std::string& pending = "");

// "\nConfig!" and the record, as the program's file ends once configured.
std::string config_tail(const ConfigRecord& record);

// A copy of the built zelk at `path`, with `tail` (a configuration's tail,
// see config_tail) after it, executable.
void install_program(const std::string& path, const std::optional<std::string>& tail);

// What is left to read on `fd`, up to its end (or its first failed read).
std::string read_to_end(int fd);

struct RunResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

class Board {
    TempDir dir_;

public:
    Board();

    const std::string& root() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    void gt_cnf(const std::string& text) const { write("GT.CNF", text); }
    void caller(const std::string& first, const std::string& last) const;  // GTUSER.BBS
    void users(char version, const std::vector<User>& list, const std::string& folder = "") const;

    // A copy of the built zelk in the board's folder, with `record` stored in
    // its tail (or without a tail when nullopt).
    void install(const std::optional<ConfigRecord>& record);
    std::string program() const { return file(program_name); }
    // The copy's name in the board's folder, and what starts it: nothing
    // before it for this build, wine for a Windows build (support/wine.h).
    std::string program_name = "zelk";
    std::vector<std::string> launcher;
    std::map<std::string, std::string> launcher_env;
    // The command line and the environment's changes that start the copy.
    std::vector<std::string> command(const std::vector<std::string>& args) const;
    std::map<std::string, std::optional<std::string>> with_launcher_env(
        std::map<std::string, std::optional<std::string>> env) const;
    ConfigRecord stored_config() const;  // read back from the copy's tail

    // Runs the copy with GTPATH set to the board, no terminal, no standard
    // input; `env` sets variables, or removes those given as nullopt. With
    // `input`, standard input is a pipe carrying those bytes instead.
    RunResult run(const std::vector<std::string>& args = {},
                  const std::map<std::string, std::optional<std::string>>& env = {},
                  const std::optional<std::string>& input = std::nullopt) const;

    // Starts the copy as run() does without waiting for it, its output and
    // error to /dev/null; the process id, or -1.
    pid_t start(const std::vector<std::string>& args = {},
                const std::map<std::string, std::optional<std::string>>& env = {},
                const std::optional<std::string>& input = std::nullopt) const;

    std::string gtpath;  // what GTPATH is set to; the board's folder by default

private:
    pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
                const std::optional<std::string>& input, int out, int err) const;
};

// Every file and folder under `dir` with its bytes, mode and modification
// time, to see that a run changed nothing and made no new file.
std::map<std::string, std::string> folder_state(const std::string& dir);

// The environment of a program started by a test: this process's, with
// `changes` set, or removed where they are nullopt. `strings` keeps the text
// that `pointers` (NULL-terminated, for posix_spawn) points into.
struct Environment {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};
Environment environment_with(const std::map<std::string, std::optional<std::string>>& changes);

// Runs the program in-process on the board, as the BBS's batch would start
// it: GTPATH the board, the board's file "zelk" as the program's own file,
// the screen, the console and the record as a new process has them, and
// `backend` as the console. Returns the exit code.
int run_in_process(const Board& board, ConsoleBackend& backend);

}  // namespace zelk::test
