// A run of the built program the way another user, another machine or a
// limited shell would start it: the child drops to a user, takes a host name
// of its own (a UTS namespace) or a file-size limit, then execs the program.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/board.h"

namespace zelk::test {

inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nogroup_gid = 65534;

struct Identity {
    uid_t uid = nobody_uid;
    gid_t gid = nogroup_gid;
    std::vector<gid_t> groups;  // supplementary groups; none when empty
};

struct ChildSetup {
    std::optional<Identity> user;          // setgid/setuid to it before exec
    std::optional<std::string> host_name;  // gethostname() in the child
    std::optional<rlim_t> file_size_limit; // RLIMIT_FSIZE, in bytes
    std::optional<rlim_t> stack_limit;     // RLIMIT_STACK, in bytes (ulimit -s)
    std::optional<mode_t> umask;           // the file-mode creation mask
    std::optional<std::string> input_file; // standard input (else /dev/null)
};

// A program started with `setup`: its path, arguments, folder and
// environment (already complete, GTPATH included).
struct ChildProgram {
    std::string program;
    std::vector<std::string> args;
    std::string folder;
    std::map<std::string, std::optional<std::string>> env;
};

// Starts it without waiting, output and error on `out` and `err` (standard
// input /dev/null); the process id, or -1. Safe in a test that runs threads:
// nothing but system calls happens between fork and exec. A child that
// cannot apply `setup` writes why on `err` and ends with 125.
pid_t start_child(const ChildSetup& setup, const ChildProgram& program, int out, int err);

// Runs it to the end and collects what it wrote.
RunResult run_child(const ChildSetup& setup, const ChildProgram& program);

// The board's copy as Board::run starts it (GTPATH the board's, in its
// folder), with `setup` applied.
RunResult run_on_board(const Board& board, const ChildSetup& setup, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env);

// Why a test that needs root cannot run here, or nullopt when it can.
std::optional<std::string> needs_root();
// Why a child cannot take a host name of its own here, or nullopt.
std::optional<std::string> cannot_set_host_name();

// Runs `body` in a forked child as `user` (for files that user makes);
// true when the child became that user and the body returned true.
bool as_user(const Identity& user, const std::function<bool()>& body);
// The same without waiting, for a child that runs beside the test: the
// child ends with what `body` returns, or 125 when it cannot become `user`.
// Its process id, or -1.
pid_t start_as_user(const Identity& user, const std::function<int()>& body);

// This machine's host name, as a run here writes it.
std::string this_host_name();

}  // namespace zelk::test
