#include "dos/dos_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/dos_path.h"

namespace zelk {

int open_host_file(const std::string& host, int flags, unsigned mode)
{
    // Without blocking, and never as a controlling terminal: a FIFO would
    // wait here for a writer that never comes. Whatever is not a plain file
    // is refused before anything is read from it: a FIFO or a device never
    // ends (/dev/zero), and a directory would pass for an empty file, where
    // DOS refuses all of them.
    int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    return keep_plain_file(fd, flags);
}

int keep_plain_file(int fd, int flags, int not_plain)
{
    struct stat st {};
    int e = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : not_plain;
    if (e == 0 && !(flags & O_NONBLOCK)) {
        int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
            e = errno;
    }
    if (e != 0) {
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int dos_open_read(std::string_view dos_path)
{
    std::string path = host_path(dos_path);
    if (path.empty())
        return -1;
    return open_host_file(path, O_RDONLY);
}

bool dos_delete(std::string_view dos_path)
{
    std::string path = host_path(dos_path);
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool dos_file_exists(std::string_view dos_path)
{
    std::string path = host_path(dos_path);
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::size_t pread_fully(int fd, void* buffer, std::size_t size, long long offset)
{
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = 0;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool write_fully(int fd, const void* buffer, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int open_scratch_file(bool in_memory)
{
    if (!in_memory) {
        const char* folder = std::getenv("TMPDIR");
        std::string dir = folder && *folder ? folder : "/tmp";
        int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // A file system without nameless files: a name, given up at once.
        std::string name = dir + "/.zelk-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
            return fd;
        }
    }
    return ::memfd_create("zelk-scratch", MFD_CLOEXEC);
}

DosTextFile::~DosTextFile() { close(); }

bool DosTextFile::open(std::string_view dos_path)
{
    close();
    fd_ = dos_open_read(dos_path);
    ended_ = false;
    pushed_ = -1;
    pos_ = len_ = 0;
    return fd_ >= 0;
}

void DosTextFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int DosTextFile::raw()
{
    if (pushed_ >= 0) {
        int c = pushed_;
        pushed_ = -1;
        return c;
    }
    if (pos_ == len_) {
        if (ended_ || fd_ < 0)
            return -1;
        ssize_t n;
        do
            n = ::read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ended_ = true;
            return -1;
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
    }
    return buffer_[pos_++];
}

int DosTextFile::get()
{
    if (ended_ && pos_ == len_ && pushed_ < 0)
        return -1;
    int c = raw();
    if (c == 0x1A) {  // Ctrl-Z: the end of a DOS text file
        ended_ = true;
        pos_ = len_;
        pushed_ = -1;
        return -1;
    }
    if (c == '\r') {
        int next = raw();
        if (next == '\n')
            return '\n';
        pushed_ = next;
    }
    return c;
}

bool DosTextFile::read_piece(std::string& out, std::size_t max_chars)
{
    out.clear();
    while (out.size() < max_chars) {
        int c = get();
        if (c < 0)
            break;
        out += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !out.empty();
}

}  // namespace zelk
