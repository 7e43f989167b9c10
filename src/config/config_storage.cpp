#include "config/config_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "dos/dos_file.h"
#include "dos/dos_text.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"

namespace zelk {
namespace {

// Process-wide: the file of the running program, found once by the entry;
// its configuration is loaded from and saved to it.
std::string kept_program_path;

// The tail of a program file that holds a configuration: a line feed and the
// marker (found in any case), then the record.
constexpr char tail_start[] = "\nConfig!";
constexpr std::size_t tail_start_size = sizeof tail_start - 1;
constexpr const char* marker = tail_start + 1;
constexpr std::size_t marker_size = tail_start_size - 1;
constexpr off_t marker_from_end = static_cast<off_t>(marker_size + sizeof(ConfigRecord));
static_assert(tail_start_size + sizeof(ConfigRecord) == 275);

bool marker_matches(const char* bytes)
{
    for (std::size_t i = 0; i < marker_size; ++i) {
        if (bytes[i] == '\0' || upper(bytes[i]) != upper(marker[i]))
            return false;
    }
    return true;
}

// True when the file at fd ends in a stored configuration.
bool has_tail(int fd, off_t size)
{
    if (size < marker_from_end)
        return false;
    // errno tells a read that failed (else it is 0).
    char bytes[marker_size];
    if (pread_fully(fd, bytes, sizeof bytes, size - marker_from_end) != sizeof bytes) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    return marker_matches(bytes);
}

std::string error_text(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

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

// Every writer of a program file (the daily runs of all nodes, configuration
// screens) takes this lock in the file's folder before it reads the stored
// record, and keeps it until the new file is in place. The program file
// itself is no use for that: it is replaced, and a lock goes with the old one.
constexpr char writers_lock_name[] = ".ZELK.LCK";

struct WritersLock {
    int fd = -1;
    explicit WritersLock(int folder)
    {
        const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        fd = ::openat(folder, writers_lock_name, flags, 0666);
        if (fd >= 0)
            fd = keep_plain_file(fd, flags);
        // Without a lock file (a folder we may not add to) the save fails
        // at its temporary anyway; a lock that does not come in time is
        // waited out no longer than a node waits for the log.
        if (fd >= 0)
            lock_whole_file(fd, LockKind::exclusive, lock_wait());
    }
    ~WritersLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

ReplaceOptions save_options()
{
    ReplaceOptions options;
    options.keep_times = true;
    options.root_respects_read_only = true;
    return options;
}

constexpr char refused_link_text[] = "not following a link of another user in a folder others may write";

// Why a replacement of the program file cannot start.
SaveResult refusal(ReplaceStart start, int error)
{
    switch (start) {
    case ReplaceStart::ready:
        break;
    case ReplaceStart::refused_link:
        return {false, refused_link_text};
    case ReplaceStart::not_writable:
        return {false, "the program file is read-only"};
    case ReplaceStart::in_place:
    case ReplaceStart::failed:
        return {false, error_text("cannot write in the program's folder", error)};
    }
    return {true, {}};
}

using RecordChange = std::function<void(ConfigRecord& stored, bool has_stored)>;

SaveResult save_with(const std::string& path, const RecordChange& change)
{
    FileReplacement replacement;
    ReplaceOptions options = save_options();
    // The lock is taken in the folder the walk ends in; a first walk finds it.
    WritePlace place = find_write_place(path);
    if (place.refused_link)
        return {false, refused_link_text};
    if (!place.ok())
        return {false, error_text("cannot open the program file", place.error)};
    WritersLock lock(place.dir);

    if (ReplaceStart start = replacement.begin(path, options); start != ReplaceStart::ready)
        return refusal(start, replacement.error());
    const struct stat& old = replacement.old_state();
    int fd = ::openat(replacement.folder(), replacement.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, error_text("cannot open the program file", errno)};
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != old.st_dev || st.st_ino != old.st_ino) {
        ::close(fd);
        return {false, "the program file was replaced while it was being saved"};
    }

    // The record as the file holds it at this moment, under the lock.
    // A read that fails is no missing tail: a second tail would be added.
    errno = 0;
    bool stored = has_tail(fd, st.st_size);
    ConfigRecord record;
    std::memset(&record, 0, sizeof record);
    if (!stored && errno != 0) {
        int e = errno;
        ::close(fd);
        return {false, error_text("cannot read the program file", e)};
    }
    if (stored && pread_fully(fd, &record, sizeof record, st.st_size - static_cast<off_t>(sizeof record)) != sizeof record) {
        int e = errno ? errno : EIO;
        ::close(fd);
        return {false, error_text("cannot read the program file", e)};
    }
    change(record, stored);

    off_t keep = stored ? st.st_size - static_cast<off_t>(sizeof record) : st.st_size;
    int out = replacement.fd();
    bool written = copy_bytes(fd, out, keep);
    int e = errno ? errno : EIO;
    ::close(fd);
    if (!written)
        return {false, error_text("cannot copy the program file", e)};
    if ((!stored && !write_fully(out, tail_start, tail_start_size)) || !write_fully(out, &record, sizeof record))
        return {false, error_text("cannot write the program file", errno)};
    if (!replacement.commit())
        return {false, error_text("cannot replace the program file", replacement.error())};
    return {true, {}};
}

}  // namespace

void set_program_path(std::string path) { kept_program_path = std::move(path); }
const std::string& program_path() { return kept_program_path; }

LoadResult load_config(ConfigRecord& record, const std::string& path)
{
    int fd = open_host_file(path, O_RDONLY);
    if (fd < 0)
        return {ConfigLoad::unreadable, errno};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return {ConfigLoad::unreadable, error};
    }
    // A read that fails is no missing configuration: the run would go on
    // with the defaults (no day, no bulletins) and turn the board's day.
    errno = 0;
    bool stored = has_tail(fd, st.st_size);
    if (!stored && errno != 0) {
        int error = errno;
        ::close(fd);
        return {ConfigLoad::unreadable, error};
    }
    if (stored) {
        ConfigRecord loaded;
        std::memcpy(&loaded, &record, sizeof loaded);
        std::size_t n = pread_fully(fd, &loaded, sizeof loaded, st.st_size - static_cast<off_t>(sizeof loaded));
        if (n != sizeof loaded) {
            int error = errno != 0 ? errno : EIO;
            ::close(fd);
            return {ConfigLoad::unreadable, error};
        }
        std::memcpy(&record, &loaded, sizeof loaded);
    }
    ::close(fd);
    return {stored ? ConfigLoad::stored : ConfigLoad::missing};
}

SaveCheck check_save_config(const std::string& path)
{
    SaveCheck out;
    ReplacePlan plan = plan_replacement(path, save_options());
    // A walk that found no folder: as save_with says it.
    if (plan.start == ReplaceStart::failed && plan.name.empty())
        out.result = {false, error_text("cannot open the program file", plan.error)};
    else
        out.result = refusal(plan.start, plan.error);
    if (plan.old.st_mode != 0) {
        OwnerAfterReplace owner = owner_after_replace(plan.old);
        out.owner_kept = owner.owner_kept;
        out.group_kept = owner.group_kept;
        out.links = plan.old.st_nlink;
    }
    return out;
}

SaveResult save_config(const ConfigRecord& record, const std::string& path)
{
    return save_with(path, [&](ConfigRecord& stored, bool) { stored = record; });
}

SaveResult save_config_settings(const ConfigRecord& record, const std::string& path)
{
    return save_with(path, [&](ConfigRecord& stored, bool has_stored) {
        // The record is packed: its fields are copied, never bound.
        std::int32_t day = record.last_run_day;
        if (has_stored)
            day = stored.last_run_day;
        stored = record;
        stored.last_run_day = day;
    });
}

SaveResult save_config_day(std::int32_t day, const ConfigRecord& fallback, const std::string& path)
{
    return save_with(path, [&](ConfigRecord& stored, bool has_stored) {
        if (!has_stored)
            stored = fallback;
        stored.last_run_day = day;
    });
}

}  // namespace zelk
