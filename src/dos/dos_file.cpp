#include "dos/dos_file.h"

#include <cerrno>
#include <string>

#include "dos/dos_path.h"
#include "dos/host_files.h"

namespace zelk {

OpenResult open_dos_file(const DosPath& path)
{
    HostPath host = host_path(path);
    if (host.empty())
        return {UniqueFd(), ENOENT};
    return open_host_file(host);
}

int delete_dos_file(const DosPath& path)
{
    HostPath host = host_path(path);
    return host.empty() ? ENOENT : host::remove_file(host.text);
}

bool dos_file_exists(const DosPath& path)
{
    HostPath host = host_path(path);
    return !host.empty() && host::name_exists(host.text);
}

OpenResult open_host_file(const HostPath& path) { return host::open_file(path.text, host::OpenRequest{}); }

StateResult state_of_open_file(int fd) { return host::state_of(fd); }

ReadResult read_at(int fd, void* buffer, std::size_t size, std::int64_t offset)
{
    return host::read_fully_at(fd, buffer, size, offset);
}

int write_all(int fd, const void* buffer, std::size_t size) { return host::write_all(fd, buffer, size); }

OpenResult open_scratch(bool in_memory) { return host::open_scratch(in_memory); }

namespace {

int released_or_errno(OpenResult opened)
{
    if (!opened.ok()) {
        errno = opened.error;
        return -1;
    }
    return opened.fd.release();
}

}  // namespace

int dos_open_read(std::string_view dos_path)
{
    // An unmapped drive kept errno as it was: the callers have always set
    // it to 0 first and read ENOENT for that.
    HostPath host = host_path(DosPath(std::string(dos_path)));
    if (host.empty())
        return -1;
    return released_or_errno(open_host_file(host));
}

bool dos_delete(std::string_view dos_path)
{
    HostPath host = host_path(DosPath(std::string(dos_path)));
    if (host.empty())
        return false;
    int error = host::remove_file(host.text);
    if (error != 0)
        errno = error;
    return error == 0;
}

bool dos_file_exists(std::string_view dos_path) { return dos_file_exists(DosPath(std::string(dos_path))); }

std::size_t pread_fully(int fd, void* buffer, std::size_t size, long long offset)
{
    ReadResult read = read_at(fd, buffer, size, offset);
    if (read.count < size)
        errno = read.error;
    return read.count;
}

bool write_fully(int fd, const void* buffer, std::size_t size)
{
    int error = write_all(fd, buffer, size);
    if (error != 0)
        errno = error;
    return error == 0;
}

int open_scratch_file(bool in_memory) { return released_or_errno(open_scratch(in_memory)); }

bool DosTextFile::open(const DosPath& path)
{
    HostPath host = host_path(path);
    no_drive_ = host.empty();
    OpenResult opened = no_drive_ ? OpenResult{UniqueFd(), ENOENT} : open_host_file(host);
    fd_ = std::move(opened.fd);
    open_error_ = opened.error;
    ended_ = false;
    pushed_ = -1;
    pos_ = len_ = 0;
    return is_open();
}

bool DosTextFile::open(std::string_view dos_path)
{
    // As dos_open_read: a drive without its folder leaves errno alone.
    bool opened = open(DosPath(std::string(dos_path)));
    if (!opened && !no_drive_)
        errno = open_error_;
    return opened;
}

int DosTextFile::raw()
{
    if (pushed_ >= 0) {
        int c = pushed_;
        pushed_ = -1;
        return c;
    }
    if (pos_ == len_) {
        if (ended_ || !fd_)
            return -1;
        ReadResult read = host::read_some(fd_.get(), buffer_, sizeof buffer_);
        if (read.count == 0) {
            ended_ = true;
            return -1;
        }
        pos_ = 0;
        len_ = read.count;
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
