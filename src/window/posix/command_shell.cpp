#include "window/posix/command_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dos/host_files.h"
#include "dos/unique_fd.h"

extern char** environ;

namespace zelk {

std::string command_interpreter()
{
    for (const char* name : {"COMSPEC", "SHELL"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "/bin/sh";
}

namespace {

// "EXIT", "Exit", "eXit", ...: every case form of the word but "exit" itself,
// which is the shell's own.
std::vector<std::string> exit_words()
{
    std::vector<std::string> words;
    for (int mask = 1; mask < 16; ++mask) {
        std::string word = "exit";
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i))
                word[static_cast<std::size_t>(i)] = static_cast<char>(word[static_cast<std::size_t>(i)] - 'a' + 'A');
        words.push_back(word);
    }
    return words;
}

constexpr const char* exit_body = "() { exit \"$@\"; }";
constexpr const char* saved_env = "ZELK_SHELL_ENV";

// A bash function exported from outside under one of our names: ours
// replaces it.
bool is_our_exit_function(std::string_view setting)
{
    if (setting.rfind("BASH_FUNC_", 0) != 0 || setting.find("%%=") == std::string_view::npos)
        return false;
    std::string_view name = setting.substr(10, setting.find("%%=") - 10);
    for (const std::string& word : exit_words())
        if (name == word)
            return true;
    return false;
}

// The pipe that holds the definitions for ENV, its read end this process's
// until the shell has ended. Where /proc names our descriptors, the shell
// opens the pipe anew by that name and closes it once read, so nothing of
// ours is handed down: not to the shell, not to what it starts, whether or
// not it reads ENV. Elsewhere it gets the descriptor itself as /dev/fd/N,
// which the definitions close. Only this process writes the pipe, and what
// it writes is small, so the write cannot block.
struct DefinitionsPipe {
    UniqueFd read_end;
    std::string file;        // what ENV names; empty: no definitions
    int inherited_fd = -1;   // the descriptor the shell keeps across exec
};

DefinitionsPipe definitions_pipe()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    DefinitionsPipe pipe{UniqueFd(ends[0]), {}, -1};
    UniqueFd write_end(ends[1]);
    const std::string fd = std::to_string(pipe.read_end.get());
    const std::string by_proc = "/proc/" + std::to_string(::getpid()) + "/fd/" + fd;
    if (::access(by_proc.c_str(), R_OK) == 0) {
        pipe.file = by_proc;
    } else {
        pipe.file = "/dev/fd/" + fd;
        pipe.inherited_fd = pipe.read_end.get();
    }
    std::string text = shell_definitions(pipe.inherited_fd);
    if (!host::write_all(write_end.get(), text.data(), text.size()).ok())
        return {};
    return pipe;
}

std::string_view base_name(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!name.empty() && name.front() == '-')  // a login shell's name
        name.remove_prefix(1);
    return name;
}

// Ctrl-C and Ctrl-\ are the shell's while it runs: this process ignores them
// and gets its own handling back afterwards.
class InterruptsIgnored {
public:
    InterruptsIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &old_int_);
        ::sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    ~InterruptsIgnored()
    {
        ::sigaction(SIGINT, &old_int_, nullptr);
        ::sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

void default_action(int signal_number)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(signal_number, &dfl, nullptr);
}

// In the child: the interpreter in place of this process. Only calls that
// are safe between fork and exec.
[[noreturn]] void become_interpreter(const std::string& shell, char* const env[], int in_fd, int out_fd,
                                     int inherited_fd)
{
    default_action(SIGINT);
    default_action(SIGQUIT);
    default_action(SIGXFSZ);  // the program ignores it for itself
    if (in_fd >= 0 && in_fd != STDIN_FILENO)
        ::dup2(in_fd, STDIN_FILENO);
    if (out_fd != STDOUT_FILENO)
        ::dup2(out_fd, STDOUT_FILENO);
    if (inherited_fd >= 0)
        ::fcntl(inherited_fd, F_SETFD, 0);  // kept open across the exec, for ENV
    char* argv[] = {const_cast<char*>(shell.c_str()), nullptr};
    ::execve(shell.c_str(), argv, env);
    const char* parts[] = {"zelk: cannot start ", shell.c_str(), "\n"};
    for (const char* part : parts) {
        ssize_t ignored = ::write(STDERR_FILENO, part, std::strlen(part));
        (void)ignored;
    }
    ::_exit(127);
}

void wait_for(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ShellKind shell_kind(const std::string& interpreter)
{
    const std::string_view name = base_name(interpreter);
    if (name == "bash" || name == "rbash")
        return ShellKind::bash;
    for (std::string_view posix : {"sh", "dash", "ash", "ksh", "ksh93", "mksh", "lksh", "pdksh", "oksh", "posh", "yash"})
        if (name == posix)
            return ShellKind::reads_env;
    return ShellKind::other;
}

std::vector<std::string> shell_environment(const std::string& definitions_file)
{
    const bool definitions = !definitions_file.empty();
    std::vector<std::string> env;
    const char* own_env = nullptr;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view setting(*entry);
        if (is_our_exit_function(setting))
            continue;
        if (setting.rfind(std::string(saved_env) + "=", 0) == 0)
            continue;
        if (definitions && setting.rfind("ENV=", 0) == 0) {
            own_env = *entry + 4;
            continue;
        }
        env.emplace_back(setting);
    }
    for (const std::string& word : exit_words())
        env.push_back("BASH_FUNC_" + word + "%%=" + exit_body);
    if (definitions) {
        env.push_back("ENV=" + definitions_file);
        if (own_env)
            env.push_back(std::string(saved_env) + "=" + own_env);
    }
    return env;
}

std::string shell_definitions(int inherited_fd)
{
    std::string text;
    for (const std::string& word : exit_words())
        text += word + exit_body + "\n";
    // ENV is expanded as the shell expands it: eval in double quotes does the
    // same to the sysop's value.
    text += "if [ -n \"${ZELK_SHELL_ENV-}\" ]; then ENV=$ZELK_SHELL_ENV; export ENV; unset ZELK_SHELL_ENV; "
            "eval \". \\\"$ENV\\\"\"; else unset ENV; fi\n";
    if (inherited_fd >= 0)
        text += "exec " + std::to_string(inherited_fd) + "<&-\n";
    return text;
}

void run_command_interpreter(int in_fd, int out_fd)
{
    std::fflush(nullptr);
    const std::string shell = command_interpreter();
    // Bash imports the functions and never reads ENV, nor do the shells
    // that cannot be told: a pipe for them would stay open in the shell and
    // in everything it starts, and ENV would name it instead of the sysop's.
    const DefinitionsPipe definitions =
        shell_kind(shell) == ShellKind::reads_env ? definitions_pipe() : DefinitionsPipe{};
    std::vector<std::string> env_strings = shell_environment(definitions.file);
    std::vector<char*> env;
    for (std::string& setting : env_strings)
        env.push_back(setting.data());
    env.push_back(nullptr);

    InterruptsIgnored interrupts;
    pid_t child = ::fork();
    if (child == 0)
        become_interpreter(shell, env.data(), in_fd, out_fd, definitions.inherited_fd);
    if (child > 0)
        wait_for(child);
}

}  // namespace zelk
