// A pseudo-terminal for tests: the program's side is the slave, the test
// types into the master and reads what the program drew there.
#pragma once
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zelk::test {

struct Pty {
    int master = -1;
    int slave = -1;
    explicit Pty(int columns = 80, int rows = 25)
    {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
            master = slave = -1;
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void type(std::string_view bytes) const
    {
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        (void)n;
    }
    // Until what was typed can be read on the program's side.
    bool input_ready(int timeout_ms = 2000) const
    {
        pollfd p{slave, POLLIN, 0};
        return ::poll(&p, 1, timeout_ms) == 1;
    }
    termios modes() const
    {
        termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }
};

inline bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Collects what the program writes to the terminal on a thread of its own,
// so that a large frame never blocks the writer.
class PtyReader {
public:
    explicit PtyReader(int master) : master_(master), thread_([this] { run(); }) {}
    ~PtyReader()
    {
        stop_ = true;
        thread_.join();
    }
    // Everything that arrived until the terminal has been quiet for a while.
    std::string take()
    {
        std::size_t seen = size();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::size_t now = size();
            if (now == seen)
                break;
            seen = now;
        }
        std::lock_guard lock(mutex_);
        std::string out;
        out.swap(data_);
        return out;
    }

private:
    std::size_t size()
    {
        std::lock_guard lock(mutex_);
        return data_.size();
    }
    void run()
    {
        char buffer[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::lock_guard lock(mutex_);
            data_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    int master_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string data_;
    std::thread thread_;
};

}  // namespace zelk::test
