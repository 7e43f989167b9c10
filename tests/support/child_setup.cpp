#include "support/child_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace zelk::test {
namespace {

std::string slurp_all(int fd)
{
    std::string all;
    char buffer[4096];
    ssize_t n;
    // An interrupted read is retried without appending; any other error ends the loop like end of
    // file, so the text read so far is returned.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            all.append(buffer, static_cast<std::size_t>(n));
    return all;
}

// In the child between fork and exec: only system calls.
[[noreturn]] void refuse(int err, const char* what)
{
    // Taken before the first write, which could change errno.
    const char* reason = ::strerror(errno);
    if (::write(err, what, ::strlen(what)) < 0 || ::write(err, ": ", 2) < 0 ||
        ::write(err, reason, ::strlen(reason)) < 0 || ::write(err, "\n", 1) < 0) {
    }
    ::_exit(125);
}

}  // namespace

pid_t start_child(const ChildSetup& setup, const ChildProgram& program, int out, int err)
{
    // Everything the child needs is made before the fork.
    Environment environment = environment_with(program.env);
    std::vector<std::string> argv_strings{program.program};
    argv_strings.insert(argv_strings.end(), program.args.begin(), program.args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<gid_t> groups = setup.user ? setup.user->groups : std::vector<gid_t>{};
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    if (pid > 0)
        return pid;
    int null = ::open(setup.input_file ? setup.input_file->c_str() : "/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
        ::_exit(125);
    if (program.folder.size() && ::chdir(program.folder.c_str()) != 0)
        refuse(2, "cannot enter the folder");
    if (setup.host_name) {
        if (::unshare(CLONE_NEWUTS) != 0)
            refuse(2, "cannot make a host name of its own (unshare)");
        if (::sethostname(setup.host_name->data(), setup.host_name->size()) != 0)
            refuse(2, "cannot set the host name");
    }
    if (setup.file_size_limit) {
        struct rlimit limit {*setup.file_size_limit, *setup.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            refuse(2, "cannot limit the file size");
    }
    if (setup.stack_limit) {
        struct rlimit limit {*setup.stack_limit, *setup.stack_limit};
        if (::setrlimit(RLIMIT_STACK, &limit) != 0)
            refuse(2, "cannot limit the stack");
    }
    if (setup.umask)
        ::umask(*setup.umask);
    if (setup.user) {
        if (::setgroups(groups.size(), groups.data()) != 0)
            refuse(2, "setgroups");
        if (::setgid(setup.user->gid) != 0)
            refuse(2, "setgid");
        if (::setuid(setup.user->uid) != 0)
            refuse(2, "setuid");
    }
    ::execve(argv[0], argv.data(), environment.pointers.data());
    refuse(2, "exec");
}

RunResult run_child(const ChildSetup& setup, const ChildProgram& program)
{
    // Through files, not pipes: a child that writes a lot on both cannot
    // stall on the one we do not read yet.
    char out_name[] = "/tmp/zelk-child-out-XXXXXX";
    char err_name[] = "/tmp/zelk-child-err-XXXXXX";
    int out = ::mkstemp(out_name);
    int err = ::mkstemp(err_name);
    ::unlink(out_name);
    ::unlink(err_name);
    RunResult result;
    if (out < 0 || err < 0) {
        ADD_FAILURE() << "no scratch file for the child's output";
        return result;
    }
    pid_t pid = start_child(setup, program, out, err);
    // When no child was started, exit_code keeps its -1.
    if (pid >= 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A death by signal is reported as a shell does: SIGKILL (9) gives 137.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::lseek(out, 0, SEEK_SET);
    ::lseek(err, 0, SEEK_SET);
    // The child shares these file offsets and leaves them after its last byte, hence the rewind
    // before reading.
    result.out = slurp_all(out);
    result.err = slurp_all(err);
    ::close(out);
    ::close(err);
    return result;
}

RunResult run_on_board(const Board& board, const ChildSetup& setup, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env)
{
    ChildProgram program{board.program(), args, board.root(), env};
    // An entry already in `env` wins, even a nullopt that removes GTPATH.
    program.env.try_emplace("GTPATH", board.gtpath);
    return run_child(setup, program);
}

std::optional<std::string> needs_root()
{
    if (::geteuid() != 0)
        return "needs root: the test's files belong to root and to nobody (uid 65534)";
    return std::nullopt;
}

std::optional<std::string> cannot_set_host_name()
{
    if (auto why = needs_root())
        return why;
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        // The || stops before sethostname when unshare fails; otherwise the probe would rename the
        // machine itself.
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname("zelk-probe", 10) != 0) {
            const char* reason = ::strerror(errno);
            if (::write(report[1], reason, ::strlen(reason)) < 0) {
            }
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // Reading ends only when every write end is closed, so the parent's own copy had to go first.
    std::string reason = slurp_all(report[0]);
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    return "a child cannot take a host name of its own (unshare(CLONE_NEWUTS)): " + reason;
}

pid_t start_as_user(const Identity& user, const std::function<int()>& body)
{
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0)
        ::_exit(125);
    int code = body();
    std::fflush(stdout);
    ::_exit(code);
}

bool as_user(const Identity& user, const std::function<bool()>& body)
{
    pid_t pid = start_as_user(user, [&] { return body() ? 0 : 1; });
    if (pid < 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string this_host_name()
{
    // Zero-filled and one byte larger than the size passed on, so the name ends in NUL even if cut
    // short.
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

}  // namespace zelk::test
