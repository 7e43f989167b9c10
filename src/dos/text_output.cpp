#include "dos/text_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dos/dos_file.h"
#include "dos/dos_path.h"

namespace zelk {
namespace {

// The file a path finally names, following symbolic links, so that a
// bulletin that is a link keeps being a link and its target gets the update.
// Empty when the links go round in a circle.
std::string follow_links(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char link[4096];
        ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return path;
        std::string to(link, static_cast<std::size_t>(n));
        if (to[0] == '/') {
            path = to;
        } else {
            std::size_t slash = path.rfind('/');
            path = slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
        }
    }
    return {};
}

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new name in `dir` that nobody else uses; several nodes may be writing
// the same bulletin at the same moment, each through its own file.
int create_temporary(const std::string& dir, std::string& name)
{
    static unsigned counter = 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^
                         (static_cast<unsigned long>(::getpid()) << 16);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long value = seed + 7919ul * ++counter;
        char tag[32];
        std::snprintf(tag, sizeof tag, ".ZELK%08lX.TMP", value & 0xFFFFFFFFul);
        name = (dir == "/" ? dir : dir + "/") + tag;
        // 0666 lets the umask decide, as for any new file.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

DosTextOutput::~DosTextOutput() { abandon(); }

bool DosTextOutput::open(std::string_view dos_path, bool to_disk)
{
    abandon();
    to_disk_ = to_disk;
    std::string host = host_path(dos_path);
    if (host.empty())
        return false;
    target_ = follow_links(host);
    if (target_.empty())
        return false;

    struct stat old;
    bool exists = ::stat(target_.c_str(), &old) == 0;
    // Only plain files are bulletins: a directory, a device or a pipe under
    // that name is left alone. A file the sysop made read-only stays as it is,
    // as it would have on DOS.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target_.c_str(), W_OK) != 0)) {
        reset();
        return false;
    }

    fd_ = create_temporary(directory_of(target_), temporary_);
    if (fd_ >= 0) {
        if (exists) {
            ::fchmod(fd_, old.st_mode & 07777);
            if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
                // Only a privileged process may give the file away; the
                // owner stays ours then, as for a file we create.
            }
        }
        return true;
    }

    // Only a folder that refuses us new files gets the file written in
    // place; a full disk (no inode left) must not cost the old contents.
    if (errno != EACCES && errno != EPERM) {
        reset();
        return false;
    }
    temporary_.clear();
    in_place_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        reset();
        return false;
    }
    return true;
}

void DosTextOutput::write_long(std::string_view text)
{
    // Pieces of at most half the buffer: each fits even when every byte is a
    // line feed.
    const std::size_t piece = sizeof buffer_ / 2;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), piece);
        if (room() < 2 * n)
            flush();
        used_ = static_cast<std::size_t>(expand(text.substr(0, n), buffer_ + used_) - buffer_);
        text.remove_prefix(n);
    }
}

void DosTextOutput::repeat(char c, int count)
{
    if (c == '\n') {
        for (int i = 0; i < count; ++i)
            put(c);
        return;
    }
    auto left = static_cast<std::size_t>(std::max(count, 0));
    while (left > 0) {
        if (room() == 0)
            flush();
        std::size_t n = std::min(left, room());
        std::memset(buffer_ + used_, c, n);
        used_ += n;
        left -= n;
    }
}

void DosTextOutput::flush()
{
    if (fd_ >= 0 && !failed_ && used_ > 0) {
        if (write_fully(fd_, buffer_, used_))
            written_ += used_;
        else
            failed_ = true;
    }
    used_ = 0;
    // The disk starts on what is written while the rest is still being
    // formatted, so that commit's fsync waits only for the last part.
    if (to_disk_ && !in_place_ && !failed_ && written_ - sent_ >= writeback_step) {
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(fd_, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_), SYNC_FILE_RANGE_WRITE);
#endif
        sent_ = written_;
    }
}

bool DosTextOutput::commit()
{
    if (fd_ < 0)
        return false;
    flush();
    if (to_disk_ && !in_place_ && !failed_ && ::fsync(fd_) != 0)
        failed_ = true;
    // Some file systems report a full disk only when the file is closed.
    if (::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    bool placed = !failed_;
    if (!in_place_) {
        if (placed && ::rename(temporary_.c_str(), target_.c_str()) != 0)
            placed = false;
        if (!placed)
            ::unlink(temporary_.c_str());
    }
    reset();
    return placed;
}

void DosTextOutput::abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        if (!in_place_)
            ::unlink(temporary_.c_str());
    }
    reset();
}

void DosTextOutput::reset()
{
    fd_ = -1;
    failed_ = false;
    in_place_ = false;
    target_.clear();
    temporary_.clear();
    used_ = 0;
    written_ = sent_ = 0;
}

}  // namespace zelk
