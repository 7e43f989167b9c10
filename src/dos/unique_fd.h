// A file descriptor that closes itself: held files and their locks are given
// up on every way out, the program's end included.
#pragma once
#include <utility>

#include "dos/file_error.h"

namespace zelk {

namespace host {
// Closes a descriptor, or says why not (some file systems report a full
// disk only when a file is closed). The descriptor is gone either way.
FileError close_descriptor(int fd);
}  // namespace host

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            static_cast<void>(host::close_descriptor(fd_));
        fd_ = fd;
    }
    // Closes now and says whether the close went well.
    FileError close() { return fd_ >= 0 ? host::close_descriptor(std::exchange(fd_, -1)) : FileError{}; }

private:
    int fd_ = -1;
};

}  // namespace zelk
