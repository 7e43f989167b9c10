// A one-brick GlusterFS volume of a test's own, mounted twice (two clients,
// as two machines would mount it), with the settings the README gives for
// nodes on several machines.
//
// The test process moves into mount and network namespaces of its own
// first: glusterd, its brick and the two clients then listen on a loopback
// nobody else sees (no port of another test or of the machine is in the
// way), and the folders GlusterFS keeps its state, logs and sockets in
// (/var/lib/glusterd, /var/log/glusterfs, /run/gluster) are folders of the
// test's, bound over those names in its namespace only. Nothing of the
// machine's is touched, and when the process ends, whatever happened, its
// mounts go with it. Every process started here is stopped by its id.
#pragma once
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace zelk::test {

using SteadyClock = std::chrono::steady_clock;

// A program found in PATH or in the system's sbin folders; empty if none.
inline std::string find_program(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return {};
}

// Starts `argv` with its output and error appended to `log`; the id or -1.
inline pid_t spawn_logged(const std::vector<std::string>& argv, const std::string& log)
{
    std::vector<char*> args;
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// The exit code of a child of ours (128 + signal), or nullopt when it did
// not end within `limit`; then it is still running.
inline std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds limit)
{
    SteadyClock::time_point deadline = SteadyClock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (got < 0 && errno != EINTR)
            return -1;
        if (SteadyClock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Ends a child of ours: TERM, then KILL when it has not gone in 10 s.
inline void stop_child(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!wait_for(pid, std::chrono::seconds(10))) {
        ::kill(pid, SIGKILL);
        wait_for(pid, std::chrono::seconds(10));
    }
}

class GlusterVolume {
public:
    static constexpr const char* name = "zelkvol";

    // Why no volume can be had here, or nullopt once both mounts are up.
    std::optional<std::string> start()
    {
        if (::geteuid() != 0)
            return "needs root to mount a GlusterFS volume";
        for (const char* program : {"glusterd", "gluster", "glusterfs"})
            if (find_program(program).empty())
                return std::string("no ") + program + " (Debian's glusterfs-server and glusterfs-client)";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "no FUSE device /dev/fuse";
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
            return std::string("cannot have mount and network namespaces of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        if (auto why = loopback_up())
            return why;
        // The brick's daemon leaves its starter; as the reaper of orphans
        // this process can wait for it when it stops.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        for (const char* sub : {"lib", "log", "run", "brick", "client1", "client2"})
            std::filesystem::create_directories(dir_.file(sub));
        for (const auto& [own, system] : {std::pair{"lib", "/var/lib/glusterd"}, {"log", "/var/log/glusterfs"},
                                          {"run", "/run/gluster"}}) {
            std::error_code ec;
            if (!std::filesystem::is_directory(system, ec))
                return std::string("no folder ") + system + " (the glusterfs packages make it)";
            if (::mount(dir_.file(own).c_str(), system, nullptr, MS_BIND, nullptr) != 0)
                return std::string("cannot bind a folder over ") + system + ": " + std::strerror(errno);
            bound_.push_back(system);
        }
        std::ofstream(dir_.file("glusterd.vol"))
            << "volume management\n"
               "    type mgmt/glusterd\n"
               "    option working-directory " << dir_.file("lib") << "\n"
               "    option run-directory " << dir_.file("run") << "\n"
               "    option glusterd-sockfile " << socket_path() << "\n"
               "    option transport-type socket\n"
               "    option transport.address-family inet\n"
               "    option ping-timeout 0\n"
               "    option event-threads 1\n"
               "end-volume\n";
        glusterd_ = spawn_logged({find_program("glusterd"), "-N", "-f", dir_.file("glusterd.vol"), "-l",
                                  dir_.file("log/glusterd.log"), "-p", dir_.file("glusterd.pid")},
                                 dir_.file("glusterd.out"));
        if (glusterd_ < 0)
            return fail("cannot start glusterd");
        if (!wait_until([&] { return std::filesystem::exists(socket_path()); }, std::chrono::seconds(30)))
            return fail("glusterd made no socket in 30 s");
        // "localhost" and 127.0.0.1 are refused as a brick's host; the rest
        // of the loopback range is this machine as well.
        if (!cli({"volume", "create", name, "127.0.0.2:" + dir_.file("brick"), "force"}))
            return fail("cannot create the volume");
        for (const char* option : {"performance.quick-read", "performance.stat-prefetch",
                                   "performance.write-behind", "performance.open-behind"})
            if (!cli({"volume", "set", name, option, "off"}))
                return fail(std::string("cannot set ") + option);
        if (!cli({"volume", "start", name}))
            return fail("cannot start the volume");
        started_ = true;
        for (int client = 1; client <= 2; ++client) {
            std::string at = mount_point(client);
            pid_t pid = spawn_logged({find_program("glusterfs"), "-N", "--volfile-server=127.0.0.1",
                                      std::string("--volfile-id=") + name, "--attribute-timeout=0",
                                      "--entry-timeout=0", "--negative-timeout=0", "--fopen-keep-cache=off",
                                      "-l", dir_.file("log/client" + std::to_string(client) + ".log"), at},
                                     dir_.file("client.out"));
            if (pid < 0)
                return fail("cannot start a client");
            clients_.push_back(pid);
            if (!wait_until([&] { return mount_type(at) == "fuse.glusterfs"; }, std::chrono::seconds(30)))
                return fail("the volume was not mounted at " + at + " in 30 s");
            mounted_.push_back(at);
        }
        return std::nullopt;
    }

    ~GlusterVolume() { stop(); }

    // The folder of client 1 or 2.
    std::string mount_point(int client) const { return dir_.file("client" + std::to_string(client)); }

    // Unmounts and stops everything started here.
    void stop()
    {
        for (const std::string& at : mounted_)
            if (::umount2(at.c_str(), 0) != 0)
                ::umount2(at.c_str(), MNT_DETACH);
        mounted_.clear();
        for (pid_t pid : clients_)
            stop_child(pid);
        clients_.clear();
        if (started_) {
            // Stops the brick, which glusterd started; its id as well,
            // should the stop not come through.
            pid_t brick = brick_pid();
            cli({"volume", "stop", name});
            if (brick > 0 && !wait_for(brick, std::chrono::seconds(5)))
                stop_child(brick);
            started_ = false;
        }
        stop_child(glusterd_);
        glusterd_ = -1;
        for (auto it = bound_.rbegin(); it != bound_.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        bound_.clear();
    }

    // The mount type of the mount at `path`, from this process's table.
    static std::string mount_type(const std::string& path)
    {
        std::ifstream table("/proc/self/mountinfo");
        std::string line, found;
        while (std::getline(table, line)) {
            std::istringstream words(line);
            std::string id, parent, device, root, point, word;
            words >> id >> parent >> device >> root >> point;
            if (point != path)
                continue;
            while (words >> word && word != "-") {
            }
            words >> found;
        }
        return found;
    }

    // What glusterd and the clients wrote, for a failure's message.
    std::string logs() const
    {
        std::string out;
        for (const char* log : {"glusterd.out", "cli.out", "client.out"})
            if (file_exists(dir_.file(log)))
                out += std::string("--- ") + log + "\n" + read_file(dir_.file(log));
        return out;
    }

private:
    TempDir dir_;
    pid_t glusterd_ = -1;
    std::vector<pid_t> clients_;
    std::vector<std::string> mounted_, bound_;
    bool started_ = false;

    std::string socket_path() const { return dir_.file("glusterd.socket"); }

    std::string fail(const std::string& what) { return what + "\n" + logs(); }

    template <class Ready>
    static bool wait_until(Ready ready, std::chrono::seconds limit)
    {
        SteadyClock::time_point deadline = SteadyClock::now() + limit;
        while (!ready()) {
            if (SteadyClock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    static std::optional<std::string> loopback_up()
    {
        int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return std::string("no socket: ") + std::strerror(errno);
        struct ifreq request {};
        std::strcpy(request.ifr_name, "lo");
        bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
        int error = errno;
        ::close(s);
        if (!up)
            return std::string("cannot bring up the namespace's loopback: ") + std::strerror(error);
        return std::nullopt;
    }

    // One gluster command, against our glusterd, within 120 s.
    bool cli(const std::vector<std::string>& words)
    {
        std::vector<std::string> argv = {find_program("gluster"), "--glusterd-sock=" + socket_path(),
                                         "--mode=script", "--log-file=" + dir_.file("log/cli.log")};
        argv.insert(argv.end(), words.begin(), words.end());
        pid_t pid = spawn_logged(argv, dir_.file("cli.out"));
        if (pid < 0)
            return false;
        std::optional<int> code = wait_for(pid, std::chrono::seconds(120));
        if (!code) {
            stop_child(pid);
            return false;
        }
        return *code == 0;
    }

    // The brick's process id from the pid file glusterd keeps for it.
    pid_t brick_pid() const
    {
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(dir_.file(std::string("run/vols/") + name), ec))
            if (entry.path().extension() == ".pid") {
                long pid = 0;
                std::ifstream(entry.path()) >> pid;
                return static_cast<pid_t>(pid);
            }
        return -1;
    }
};

}  // namespace zelk::test
