// What the fuzz targets share: a scratch folder for the files a target hands
// to the program (made once per process, in memory where the host has
// /dev/shm), and whole-file writes into it.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelk::fuzz {

inline const std::string& scratch()
{
    static const std::string dir = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        std::string pattern = std::string(base) + "/zelk-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        // The program's drive F: is this folder, so that configured paths stay short.
        ::setenv("ZELK_DRIVE_F", pattern.c_str(), 1);
        return pattern;
    }();
    return dir;
}

inline std::string scratch_file(std::string_view name) { return scratch() + "/" + std::string(name); }

inline void put_file(const std::string& path, const void* bytes, std::size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

inline std::string get_file(const std::string& path)
{
    std::string all;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return all;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return all;
}

// A property of the code under test that does not hold: a finding, like a crash.
#define ZELK_FUZZ_CHECK(condition)                                                          \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

}  // namespace zelk::fuzz
