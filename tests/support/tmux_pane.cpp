/*
 * Runs a program or a shell inside a private tmux server and reads back what its terminal shows.
 * start and start_shell write a shell script into the scratch folder and open a session named
 * "zelk" on it; the other pane commands address that session, so one of the two must come first.
 * Each command is a separate tmux client process, run to its end by tmux() and joined to the
 * server by the socket in the scratch folder. The script answers through files there, which
 * wait_for_exit and the stty methods read.
 */
#include "support/tmux_pane.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>

// Handed on to the tmux client unchanged. The program in the pane does not inherit it, since the
// scripts start it under env -i.
extern char** environ;

namespace zelk::test {
namespace {

std::string find_tmux()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        // An empty entry in PATH means the current folder.
        std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A word for sh, quoted so that nothing in it is special.
std::string sh_word(const std::string& word)
{
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word opened again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The status stays -1 when the process could not be started, which tells this apart from an exit
// code.
struct Spawned {
    int status = -1;
    std::string out;
};

// Runs args[0], a path that is not looked up in PATH, and waits for it. Its standard output is
// returned, its errors are added to err_file, and its input is empty.
Spawned run(const std::vector<std::string>& args, const std::string& err_file)
{
    std::vector<char*> argv;
    // posix_spawn wants writable char pointers. They point into this copy, which must stay
    // unchanged until the spawn is done.
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec: the server that new-session leaves behind must not keep
    // the pipe open, or reading it would never end.
    int out_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate does not inherit close-on-exec, so descriptor 1 stays open in the child while
    // the pipe's own descriptors close.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    Spawned result;
    if (spawned == 0) {
        char buffer[8192];
        ssize_t n;
        // Reading comes before waitpid: a child that filled the pipe would otherwise block and
        // never exit. The end is seen only because the parent has closed its own write end above.
        while ((n = ::read(out_pipe[0], buffer, sizeof buffer)) > 0)
            result.out.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A death by signal is given as a shell gives it: signal 9 becomes 137.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out_pipe[0]);
    return result;
}

// For files that may not have been written yet, where read_file alone would fail the test.
std::string read_if_there(const std::string& path)
{
    return file_exists(path) ? read_file(path) : std::string();
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

long long elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

std::string TmuxPane::unavailable()
{
    if (find_tmux().empty())
        return "tmux is not installed (tools/setup installs it)";
    return {};
}

TmuxPane::TmuxPane()
{
    // The process id keeps test processes apart, the counter the panes within one process.
    static std::atomic<int> serial{0};
    socket_ = "zelk-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

TmuxPane::~TmuxPane()
{
    if (!started_)
        return;
    // Failure is not reported, because the server may have ended already.
    tmux({"kill-server"}, false);
    // The watchdog that would have ended a forgotten server.
    std::string pid = read_if_there(scratch_.file("watchdog.pid"));
    // A missing or empty file gives 0, and kill with 0 would signal the test's own process group.
    // scratch_ is destroyed only after this body, so the file can still be read here.
    if (int watchdog = std::atoi(pid.c_str()); watchdog > 0)
        ::kill(watchdog, SIGTERM);
}

std::string TmuxPane::tmux(const std::vector<std::string>& args, bool expect_success) const
{
    // -u: the pane's cells are read back as UTF-8 whatever the locale says.
    // The server's socket lives in the test's scratch folder and goes with it.
    std::vector<std::string> full = {find_tmux(), "-u", "-S", scratch_.file(socket_), "-f", "/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    Spawned r = run(full, scratch_.file("tmux.err"));
    // The failure does not stop the test, and the output is still returned. tmux.err grows over
    // the pane's life, so the message may show errors of earlier commands too.
    if (expect_success && r.status != 0)
        ADD_FAILURE() << "tmux " << (args.empty() ? "" : args[0]) << " failed (" << r.status
                      << "): " << read_if_there(scratch_.file("tmux.err"));
    return r.out;
}

bool TmuxPane::start(const PaneProgram& program, int columns, int rows)
{
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", scratch_.path()}};
    for (const auto& [k, v] : program.env)
        env[k] = v;
    // Set last, so program.term wins over a TERM in program.env.
    env["TERM"] = program.term;

    const std::string s = scratch_.path();
    std::string command;
    for (const std::string& word : program.argv) {
        command += ' ';
        command += sh_word(word);
    }
    std::string envs;
    for (const auto& [k, v] : env) {
        envs += ' ';
        envs += sh_word(k + "=" + v);
    }
    const std::string kill_server = sh_word(find_tmux()) + " -S " + sh_word(scratch_.file(socket_)) + " kill-server";
    // The order of the script's steps matters. The exit code is first written to exit.part and
    // renamed last, so whoever polls for "exit" never reads a half-written file and finds
    // stty.after already complete. If the cd fails the script ends with 99 and no "exit" file
    // appears.
    std::string script = "#!/bin/sh\n"
                         // Should the test never end it, the server goes by itself.
                         // The test stops it (SIGTERM) when it ends the server itself.
                         "(trap 'kill $nap; exit' TERM; sleep " + std::to_string(server_lifetime_s) +
                         " & nap=$!; wait $nap; " + kill_server + ") >/dev/null 2>&1 &\n"
                         "echo $! > " + sh_word(s + "/watchdog.pid") + "\n"
                         "cd " + sh_word(program.dir) + " || exit 99\n"
                         "stty -g > " + sh_word(s + "/stty.before") + "\n"
                         "env -i" + envs + command + "\n"
                         "echo $? > " + sh_word(s + "/exit.part") + "\n"
                         "stty -g > " + sh_word(s + "/stty.after") + "\n"
                         "mv " + sh_word(s + "/exit.part") + " " + sh_word(s + "/exit") + "\n"
                         // The pane stays, with the program's last screen on it.
                         "exec sleep " + std::to_string(server_lifetime_s) + "\n";
    write_file(scratch_.file("run.sh"), script);

    // Set before tmux is called, so that the destructor cleans up even when a command below fails.
    started_ = true;
    tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "zelk",
          "sh " + sh_word(scratch_.file("run.sh"))});
    // One pane, the size asked for, whatever a client would make of it.
    tmux({"set-option", "-g", "status", "off"});
    // Looks at the whole running test, so a failure recorded before this call also gives false.
    return !::testing::Test::HasFailure();
}

// Uses the same watchdog as start, but exec puts the interactive shell in the script's place.
// Nothing runs after it, so no exit code or stty files are written. ENV=/dev/null keeps startup
// files from changing the fixed prompt.
bool TmuxPane::start_shell(const std::string& dir, int columns, int rows)
{
    const std::string s = scratch_.path();
    const std::string kill_server = sh_word(find_tmux()) + " -S " + sh_word(scratch_.file(socket_)) + " kill-server";
    std::string script = "#!/bin/sh\n"
                         "(trap 'kill $nap; exit' TERM; sleep " + std::to_string(server_lifetime_s) +
                         " & nap=$!; wait $nap; " + kill_server + ") >/dev/null 2>&1 &\n"
                         "echo $! > " + sh_word(s + "/watchdog.pid") + "\n"
                         "cd " + sh_word(dir) + " || exit 99\n"
                         "exec env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + sh_word(s) +
                         " TERM=screen PS1='$ ' ENV=/dev/null sh -i\n";
    write_file(scratch_.file("shell.sh"), script);
    started_ = true;
    tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "zelk",
          "sh " + sh_word(scratch_.file("shell.sh"))});
    tmux({"set-option", "-g", "status", "off"});
    return !::testing::Test::HasFailure();
}

void TmuxPane::keys(std::initializer_list<std::string> names) const
{
    std::vector<std::string> args = {"send-keys", "-t", "zelk"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// With -l, "Enter" is typed as five letters, where keys would press the key.
void TmuxPane::type(const std::string& text) const { tmux({"send-keys", "-t", "zelk", "-l", text}); }

void TmuxPane::paste(const std::string& text) const
{
    // The "--" lets the text begin with a dash. The buffer is deleted by -d once it is pasted.
    tmux({"set-buffer", "-b", "zelk-paste", "--", text});
    tmux({"paste-buffer", "-d", "-b", "zelk-paste", "-t", "zelk"});
}

void TmuxPane::paste_bracketed(const std::string& text) const
{
    tmux({"set-buffer", "-b", "zelk-paste", "--", text});
    tmux({"paste-buffer", "-p", "-d", "-b", "zelk-paste", "-t", "zelk"});
}

void TmuxPane::copy_output_to(const std::string& file) const
{
    tmux({"pipe-pane", "-O", "-t", "zelk", "cat >> '" + file + "'"});
}

PaneScreen TmuxPane::screen() const
{
    // -N keeps trailing blanks, which may carry a background colour, and -e keeps the colours as
    // escapes.
    return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "zelk"}));
}

PaneScreen TmuxPane::screen_and_history() const
{
    // "-S -" begins at the oldest line of the history and "-E -" ends at the last visible row.
    return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-S", "-", "-E", "-", "-t", "zelk"}));
}

std::string TmuxPane::size() const
{
    return trimmed(tmux({"display-message", "-p", "-t", "zelk", "#{pane_width} #{pane_height}"}));
}

TmuxPane::Cursor TmuxPane::cursor() const
{
    std::stringstream in(tmux({"display-message", "-p", "-t", "zelk", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
    Cursor c;
    int flag = 0;
    in >> c.column >> c.row >> flag;
    // tmux counts from 0: "0 0 1" is the top left corner, returned as column 1, row 1, visible.
    ++c.column;
    ++c.row;
    c.visible = flag != 0;
    return c;
}

::testing::AssertionResult TmuxPane::wait_until(const std::function<bool(const PaneScreen&)>& ready,
                                                const std::string& what, int timeout_ms) const
{
    auto start = std::chrono::steady_clock::now();
    PaneScreen last;
    for (;;) {
        // The screen is tested before the clock, so even a timeout of 0 gets one look.
        last = screen();
        if (ready(last))
            return ::testing::AssertionSuccess();
        if (elapsed_ms(start) > timeout_ms)
            break;
        pause_briefly();
    }
    return ::testing::AssertionFailure() << "after " << timeout_ms << " ms still waiting for " << what
                                         << "; the pane shows:" << last.dump()
                                         << "\ntmux said: " << read_if_there(scratch_.file("tmux.err"));
}

::testing::AssertionResult TmuxPane::wait_for_text(const std::string& text, int timeout_ms) const
{
    return wait_until([&](const PaneScreen& s) { return s.contains(text); }, "\"" + text + "\"", timeout_ms);
}

std::optional<int> TmuxPane::wait_for_exit(int timeout_ms) const
{
    auto start = std::chrono::steady_clock::now();
    const std::string path = scratch_.file("exit");
    while (!file_exists(path)) {
        if (elapsed_ms(start) > timeout_ms)
            return std::nullopt;
        pause_briefly();
    }
    // atoi stops at the newline that echo wrote. A program killed by a signal shows as 128 plus
    // its number, the shell's own way.
    return std::atoi(read_file(path).c_str());
}

// Empty until the script has written the file; stty_after is complete once wait_for_exit has
// returned a code.
std::string TmuxPane::stty_before() const { return trimmed(read_if_there(scratch_.file("stty.before"))); }
std::string TmuxPane::stty_after() const { return trimmed(read_if_there(scratch_.file("stty.after"))); }

}  // namespace zelk::test
