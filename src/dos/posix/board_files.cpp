/*
 * Answers questions about host names and open descriptors, and does small writes, through direct
 * POSIX calls. Where a question about a name gives a plain yes or no, a failed lookup mostly reads
 * as no; only the question about the containing folder turns failure into yes. The calls that
 * change or flush a descriptor give 0 or an errno value and leave it open for the caller.
 */
#include "dos/board_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"

namespace zelk {

bool is_folder(const std::string& host)
{
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_plain_file(const std::string& host)
{
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool host_name_taken(const std::string& host)
{
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

bool is_other_than_plain_file(const std::string& host)
{
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool others_may_write_folder_of(const std::string& host)
{
    struct stat folder;
    // A name without a folder lies in the current one.
    std::size_t cut = host.find_last_of('/');
    // The slash stays in the folder's name, so "/x.dat" gives "/" and not an empty string;
    // "data/x.dat" gives "data/".
    std::string dir = cut == std::string::npos ? std::string(".") : host.substr(0, cut + 1);
    // A folder that cannot be looked at counts as one others may write.
    return ::stat(dir.c_str(), &folder) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

OpenFileFacts open_file_facts(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return OpenFileFacts{errno, 0, 0};
    return OpenFileFacts{0, static_cast<long long>(st.st_size), static_cast<unsigned long>(st.st_nlink)};
}

bool names_open_file(const std::string& host, int fd)
{
    struct stat by_name, by_fd;
    // Since lstat does not follow a link, a symbolic link to the open file does not match. Inode
    // numbers repeat between file systems, so the device must agree too.
    return !host.empty() && ::lstat(host.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 &&
           by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

int remove_host_file(const std::string& host) { return host::remove_file(host); }

int write_all_at(int fd, const void* data, std::size_t size, long long offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // After 4 of 10 bytes at offset 100, the next turn writes 6 at 104.
        ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of nothing would repeat forever, so it ends as EIO.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int write_once_at(int fd, const void* data, std::size_t size, long long offset)
{
    ssize_t put;
    do
        put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    while (put < 0 && errno == EINTR);
    if (put < 0)
        return errno;
    // A short write is not continued: it is reported as a full disk, and the bytes already put
    // stay in the file.
    return static_cast<std::size_t>(put) == size ? 0 : ENOSPC;
}

int cut_file_to(int fd, long long size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

// EINVAL means the descriptor is of a kind that cannot be synced, such as a pipe, and passes as
// success.
int flush_file_data(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno; }

std::string running_program_file()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminator; the byte held back from its size leaves room for this one.
    buffer[n] = '\0';
    return buffer;
}

std::string real_path_or_same(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool is_runnable_file(const std::string& path) { return is_plain_file(path) && ::access(path.c_str(), X_OK) == 0; }

// With the signal ignored, a write past the limit fails with EFBIG instead of ending the process.
void ignore_file_size_limit_signal() { std::signal(SIGXFSZ, SIG_IGN); }

void end_standard_stream_lines_as_the_system_does() {}

void write_to_standard_error(const char* text, std::size_t size)
{
    ssize_t ignored = ::write(STDERR_FILENO, text, size);
    (void)ignored;
}

}  // namespace zelk
