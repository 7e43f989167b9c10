/*
 * Lays out a folder of files for a test and runs the program on it, as a child process or inside
 * the test itself. For a child, the program is first copied into the folder, with a configuration
 * record appended if one is given, and that record can be read back from the end of the file.
 * Capturing and background runs share one spawning step, which merges the environment and connects
 * the three standard streams. The in-process run instead resets the process-wide console and
 * configuration and calls the entry directly.
 */
#include "support/board.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "run/entry.h"
#include "support/console_setup.h"
#include "window/console.h"
#include "window/screen.h"

// Declared outside the namespace so that it names the C library's variable; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace zelk::test {

// On a pipe the end comes only when every writing end is closed, so the caller must close its own
// first. A read error ends the loop too, and what was read so far is returned.
std::string read_to_end(int fd)
{
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<std::size_t>(n));
    return all;
}

// For stamp 100, nothing pending and a host named pc, this gives "100 @pc" and a line end. The
// stamp is cut to 32 unsigned bits, so -1 is written as 4294967295.
std::string board_day_file(std::int64_t stamp, const std::string& pending)
{
    // Zero-filled, with the last byte kept out of the call, so even a cut-off name is terminated.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::to_string(static_cast<std::uint32_t>(stamp)) + pending + " @" + host + "\r\n";
}

// Members are initialised in the order of their declaration, so `dir_` has to be declared before
// `gtpath`.
Board::Board() : gtpath(dir_.path()) {}

void Board::write(const std::string& name, const std::string& bytes) const
{
    // Lets a name contain folders, as users() does with its `folder`; existing folders are left as
    // they are.
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
    write_file(file(name), bytes);
}

std::string Board::read(const std::string& name) const { return read_file(file(name)); }

bool Board::exists(const std::string& name) const { return file_exists(file(name)); }

void Board::caller(const std::string& first, const std::string& last) const
{
    write("GTUSER.BBS", "1 " + first + " " + last + " 2400\r\n");
}

// The version selects both the record layout and the file name. Records follow each other without
// separators, and an empty list writes an empty file.
void Board::users(char version, const std::vector<User>& list, const std::string& folder) const
{
    std::string bytes;
    for (const User& u : list)
        bytes += user_record(version, u);
    std::string name = version == '2' ? "_USER.CTL" : "USER.CTL";
    write(folder.empty() ? name : folder + "/" + name, bytes);
}

// Without a record the copy has no stored configuration, like a program that was never configured.
void Board::install(const std::optional<ConfigRecord>& record)
{
    install_program(file("zelk"), record ? std::optional<std::string>(config_tail(*record)) : std::nullopt);
}

void install_program(const std::string& path, const std::optional<std::string>& tail)
{
    // Every test board gets its own copy, which the runs may save into; it is
    // copied by the system, as the program file is many megabytes in some
    // builds and the boards are many.
    copy_file_bytes(ZELK_BINARY, path);
    // The record must be the last thing in the file, because stored_config() finds it by counting
    // back from the end.
    if (tail)
        append_file(path, *tail);
    ::chmod(path.c_str(), 0755);
}

// Takes the last sizeof r bytes as the record without checking them, so the result has meaning
// only if a record was stored. A file shorter than a record gives all zeros.
ConfigRecord Board::stored_config() const
{
    std::string bytes = read_file(program());
    ConfigRecord r;
    std::memset(&r, 0, sizeof r);
    if (bytes.size() >= sizeof r)
        std::memcpy(&r, bytes.data() + bytes.size() - sizeof r, sizeof r);
    return r;
}

// Meant for comparison: two maps taken before and after a run differ if anything below `dir` was
// added, removed, changed or touched. The nanoseconds reveal even a rewrite with the same bytes
// within one second.
std::map<std::string, std::string> folder_state(const std::string& dir)
{
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string path = entry.path().string();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec) + " ";
        state += entry.is_regular_file() ? read_file(path) : "<folder>";
        all[path] = state;
    }
    return all;
}

// Starts from the test's own environment; a change with a value sets the variable, and one without
// a value removes it.
Environment environment_with(const std::map<std::string, std::optional<std::string>>& changes)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // Split at the first '=', so a value may contain more of them.
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : changes) {
        if (v)
            vars[k] = *v;
        else
            vars.erase(k);
    }
    Environment environment;
    for (const auto& [k, v] : vars)
        environment.strings.push_back(k + "=" + v);
    // Pointers are taken only once all strings are in place, as a growing vector moves them.
    // Moving the result keeps them valid, but a copy would still point into the first one's
    // strings.
    for (auto& text : environment.strings)
        environment.pointers.push_back(text.data());
    environment.pointers.push_back(nullptr);
    return environment;
}

// With a launcher, its first word becomes argv[0] and is what gets started; the program is then
// one of its arguments.
std::vector<std::string> Board::command(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = launcher;
    argv.push_back(program());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::map<std::string, std::optional<std::string>> Board::with_launcher_env(
    std::map<std::string, std::optional<std::string>> env) const
{
    // try_emplace leaves existing entries alone, so the test's own setting wins over the
    // launcher's, even when it asks for removal.
    for (const auto& [name, value] : launcher_env)
        env.try_emplace(name, value);
    return env;
}

// The copy with `args` and `env`, its output and error on `out` and `err`,
// its input a pipe carrying `input` (or /dev/null).
pid_t Board::spawn(const std::vector<std::string>& args,
                   const std::map<std::string, std::optional<std::string>>& env,
                   const std::optional<std::string>& input, int out, int err) const
{
    std::map<std::string, std::optional<std::string>> changes = with_launcher_env(env);
    // Applies only if GTPATH is not mentioned yet; a test that passes it without a value gets a
    // run with GTPATH unset.
    changes.try_emplace("GTPATH", gtpath);
    Environment environment = environment_with(changes);

    std::vector<std::string> argv_strings = command(args);
    std::vector<char*> argv;
    for (auto& s : argv_strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int in_pipe[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the child. If it inherited the writing
    // end, it would never see the end of its input.
    if (input && ::pipe2(in_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return -1;
    }
    // Small inputs fit in the pipe: written before the start, while our
    // reading end is still open, so that a program that ends without
    // reading them all cannot stop the test with SIGPIPE.
    if (input && ::write(in_pipe[1], input->data(), input->size()) != static_cast<ssize_t>(input->size()))
        ADD_FAILURE() << "cannot write the input";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input)
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    // Changes the folder of the child only; the test stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, root().c_str());
    pid_t pid = -1;
    // Searches no PATH, so argv[0] must be a path. Errors come back as the return value, not in
    // errno.
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
    }
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return -1;
    }
    return pid;
}

RunResult Board::run(const std::vector<std::string>& args,
                     const std::map<std::string, std::optional<std::string>>& env,
                     const std::optional<std::string>& input) const
{
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    // The writing ends are closed right after this, or the reads below would wait forever for the
    // end of the output.
    pid_t pid = spawn(args, env, input, out_pipe[1], err_pipe[1]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    RunResult result;
    result.out = read_to_end(out_pipe[0]);  // small outputs: stderr cannot fill its pipe first
    result.err = read_to_end(err_pipe[0]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // Nothing was started, so there is no child to wait for and both outputs are empty.
    if (pid < 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported the way shells do it: signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Returns while the program still runs, with its output thrown away; the caller has to wait for
// the returned process, or gets -1 if none was started.
pid_t Board::start(const std::vector<std::string>& args,
                   const std::map<std::string, std::optional<std::string>>& env,
                   const std::optional<std::string>& input) const
{
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = spawn(args, env, input, null, null);
    ::close(null);
    return pid;
}

// GTPATH and the backend stay set on return, so the caller must detach the backend before
// destroying it.
int run_in_process(const Board& board, ConsoleBackend& backend)
{
    ::setenv("GTPATH", board.gtpath.c_str(), 1);
    set_console_backend(&backend);
    test::screen_clear_all();
    console_reset();
    config() = default_config();
    char name[] = "zelk";
    char* argv[] = {name, nullptr};
    return run_program(1, argv, HostPath(board.file("zelk")));
}

}  // namespace zelk::test
