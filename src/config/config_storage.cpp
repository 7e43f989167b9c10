#include "config/config_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos_file.h"
#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

std::string kept_program_path;

constexpr char marker[] = "Config!";
constexpr off_t marker_from_end = 274;

bool marker_matches(const char* bytes)
{
    for (int i = 0; i < 7; ++i) {
        char c = bytes[i];
        if (c == '\0')
            return false;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char m = marker[i];
        if (m >= 'A' && m <= 'Z')
            m = static_cast<char>(m - 'A' + 'a');
        if (c != m)
            return false;
    }
    return true;
}

// True when the file at fd ends in a stored configuration.
bool has_tail(int fd, off_t size)
{
    if (size < marker_from_end)
        return false;
    char bytes[7];
    if (::pread(fd, bytes, sizeof bytes, size - marker_from_end) != static_cast<ssize_t>(sizeof bytes))
        return false;
    return marker_matches(bytes);
}

std::string error_text(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

std::string directory_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool copy_bytes(int from, int to, off_t count)
{
    char buffer[1 << 16];
    off_t offset = 0;
    while (offset < count) {
        std::size_t want = static_cast<std::size_t>(std::min<off_t>(count - offset, sizeof buffer));
        ssize_t n = ::pread(from, buffer, want, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (!write_fully(to, buffer, static_cast<std::size_t>(n)))
            return false;
        offset += n;
    }
    return true;
}

// Root may write anything; for root a file without any write permission bit
// counts as read-only, so that a sysop's chmod a-w means the same for all.
bool may_write(const std::string& path, const struct stat& st)
{
    if (::geteuid() == 0)
        return (st.st_mode & 0222) != 0;
    return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

void set_program_path(std::string path) { kept_program_path = std::move(path); }
const std::string& program_path() { return kept_program_path; }

int load_config(ConfigRecord& record, const std::string& path)
{
    int fd = open_host_file(path, O_RDONLY);
    if (fd < 0) {
        console_puts("Fatal Error Reading Configuration");
        end_program(2);
    }
    struct stat st;
    bool stored = ::fstat(fd, &st) == 0 && has_tail(fd, st.st_size);
    if (stored) {
        ConfigRecord loaded;
        std::memcpy(&loaded, &record, sizeof loaded);
        ssize_t n = ::pread(fd, &loaded, sizeof loaded, st.st_size - static_cast<off_t>(sizeof loaded));
        if (n > 0)
            std::memcpy(&record, &loaded, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return stored ? 0 : 1;
}

SaveResult save_config(const ConfigRecord& record, const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {false, error_text("cannot open the program file", errno)};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return {false, error_text("cannot read the program file's details", e)};
    }
    if (!S_ISREG(st.st_mode) || !may_write(path, st)) {
        ::close(fd);
        return {false, "the program file is read-only"};
    }

    std::string directory = directory_of(path);
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string temp = directory + "/." + base + ".save-XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        int e = errno;
        ::close(fd);
        return {false, error_text("cannot write in the program's folder", e)};
    }

    auto fail = [&](const char* what, int error) {
        ::close(out);
        ::unlink(temp.c_str());
        ::close(fd);
        return SaveResult{false, error_text(what, error)};
    };

    bool stored = has_tail(fd, st.st_size);
    off_t keep = stored ? st.st_size - static_cast<off_t>(sizeof record) : st.st_size;
    if (!copy_bytes(fd, out, keep))
        return fail("cannot copy the program file", errno ? errno : EIO);
    if (!stored && !write_fully(out, "\nConfig!", 8))
        return fail("cannot write the program file", errno);
    if (!write_fully(out, &record, sizeof record))
        return fail("cannot write the program file", errno);

    if (::fchmod(out, st.st_mode & 07777) != 0)
        return fail("cannot keep the program file's permissions", errno);
    if (::fchown(out, st.st_uid, st.st_gid) != 0) {
        struct stat mine;
        if (::fstat(out, &mine) != 0 || mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)
            return fail("cannot keep the program file's owner", errno);
    }
    // The setuid/setgid bits are cleared by fchown; set the mode once more.
    if (::fchmod(out, st.st_mode & 07777) != 0)
        return fail("cannot keep the program file's permissions", errno);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0)
        return fail("cannot keep the program file's date and time", errno);
    if (::fsync(out) != 0)
        return fail("cannot write the program file to disk", errno);
    if (::close(out) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        return {false, error_text("cannot write the program file to disk", e)};
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return {false, error_text("cannot replace the program file", e)};
    }
    int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {true, {}};
}

}  // namespace zelk
