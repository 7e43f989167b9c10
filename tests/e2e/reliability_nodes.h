// Several BBS nodes on one LAN: every node has its own BBS directory (its
// GT.CNF points "LR=" at the LAN directory, its GTUSER.BBS names its own
// caller) and all of them run the same configured copy of the built zelk,
// which lies in the LAN directory beside USER.CTL and ZELK.DAT.
//
// Runs are started without waiting, so that a test can have many of them
// going at once, or kill one midway.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dos/file_lock.h"
#include "support/board.h"

extern char** environ;

namespace zelk::test {

// One record of the log as the test reads it back.
struct LoggedCaller {
    std::string name;
    std::string city;
    std::int16_t total_calls;
    std::int16_t calls_today;
};

inline std::vector<LoggedCaller> parse_log(const std::string& bytes)
{
    std::vector<LoggedCaller> out;
    for (std::size_t at = 0; at + 66 <= bytes.size(); at += 66) {
        const char* r = bytes.data() + at;
        LoggedCaller c;
        c.name.assign(r, ::strnlen(r, 31));
        c.city.assign(r + 31, ::strnlen(r + 31, 31));
        std::uint16_t total = static_cast<std::uint16_t>(static_cast<unsigned char>(r[62]) |
                                                         static_cast<unsigned char>(r[63]) << 8);
        std::uint16_t today = static_cast<std::uint16_t>(static_cast<unsigned char>(r[64]) |
                                                         static_cast<unsigned char>(r[65]) << 8);
        c.total_calls = static_cast<std::int16_t>(total);
        c.calls_today = static_cast<std::int16_t>(today);
        out.push_back(c);
    }
    return out;
}

// A lock as another node would hold it: its own open file, its own lock.
struct OtherNode {
    int fd = -1;
    OtherNode(const std::string& path, LockKind kind)
    {
        // Close-on-exec: a run started meanwhile must not share the hold.
        fd = ::open(path.c_str(), (kind == LockKind::exclusive ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
        EXPECT_GE(fd, 0) << path;
        EXPECT_TRUE(lock_whole_file(fd, kind, std::chrono::milliseconds(0)));
    }
    OtherNode(const OtherNode&) = delete;
    OtherNode& operator=(const OtherNode&) = delete;
    ~OtherNode() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

class Lan {
public:
    Board lan;  // the LAN directory

    Lan(int node_count, const ConfigRecord& record)
    {
        lan.install(record);
        for (int i = 0; i < node_count; ++i) {
            nodes_.push_back(std::make_unique<TempDir>());
            write_file(nodes_.back()->file("GT.CNF"), "NAME=Node " + std::to_string(i + 1) + "\r\nLR=" +
                                                          lan.root() + "\r\n");
        }
    }

    int node_count() const { return static_cast<int>(nodes_.size()); }
    std::string node_file(int node, const std::string& name) const { return nodes_.at(node)->file(name); }

    // The caller who has just logged off at `node`.
    void caller(int node, const std::string& name) const
    {
        write_file(node_file(node, "GTUSER.BBS"), "1 " + name + " 2400\r\n");
    }

    // The BBS counts one more call of `name` in USER.CTL; the file is
    // replaced whole, as nodes read it at any moment. Returns the new count.
    std::uint32_t count_call(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(users_lock_);
        std::uint32_t count = ++calls_[name];
        std::string bytes;
        for (const auto& [who, calls] : calls_)
            bytes += user_record('1', {who, "City of " + who, calls, 'A'});
        std::string temporary = lan.file("USER.CTL.new" + std::to_string(::gettid()));
        write_file(temporary, bytes);
        if (::rename(temporary.c_str(), lan.file("USER.CTL").c_str()) != 0)
            ADD_FAILURE() << "cannot replace USER.CTL";
        return count;
    }

    // Starts the program for `node` at the local (UTC) time `when`, with no
    // terminal and no input; returns its process id.
    pid_t start(int node, const std::string& when, const std::map<std::string, std::string>& extra = {}) const
    {
        std::map<std::string, std::optional<std::string>> changes = {
            {"GTPATH", nodes_.at(node)->path()}, {"ZELK_NOW", when}, {"TZ", "UTC"}};
        for (const auto& [k, v] : extra)
            changes[k] = v;
        Environment environment = environment_with(lan.with_launcher_env(changes));
        std::vector<std::string> command = lan.command({});
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, nodes_.at(node)->path().c_str());
        pid_t pid = -1;
        int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.pointers.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            ADD_FAILURE() << "cannot start " << command.front() << ": " << std::strerror(failed);
            return -1;
        }
        return pid;
    }

    // The exit code of a started run, or 128 + the signal that ended it.
    static int wait(pid_t pid)
    {
        if (pid < 0)
            return -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR)
                return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int run(int node, const std::string& when, const std::map<std::string, std::string>& extra = {}) const
    {
        return wait(start(node, when, extra));
    }

private:
    std::vector<std::unique_ptr<TempDir>> nodes_;
    std::mutex users_lock_;
    std::map<std::string, std::uint32_t> calls_;
};

}  // namespace zelk::test
