#include "config/config_storage.h"
#include "dos/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "dos/dos_file.h"
#include "dos/dos_text.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"

namespace zelk {
namespace {

// Process-wide: the file of the running program, found once by the entry;
// its configuration is loaded from and saved to it.
HostPath kept_program_path;

// The tail of a program file that holds a configuration: a line feed and the
// marker (found in any case), then the record.
constexpr char tail_start[] = "\nConfig!";
constexpr std::size_t tail_start_size = sizeof tail_start - 1;
constexpr const char* marker = tail_start + 1;
constexpr std::size_t marker_size = tail_start_size - 1;
constexpr std::int64_t marker_from_end = static_cast<std::int64_t>(marker_size + sizeof(ConfigRecord));
constexpr std::int64_t record_size = static_cast<std::int64_t>(sizeof(ConfigRecord));
static_assert(tail_start_size + sizeof(ConfigRecord) == 275);

bool marker_matches(const char* bytes)
{
    for (std::size_t i = 0; i < marker_size; ++i) {
        if (bytes[i] == '\0' || upper(bytes[i]) != upper(marker[i]))
            return false;
    }
    return true;
}

// Whether the file at fd ends in a stored configuration. A read that fails
// is no missing tail: `error` says why it could not be told.
struct Tail {
    bool stored = false;
    int error = 0;
};

Tail find_tail(int fd, std::int64_t size)
{
    if (size < marker_from_end)
        return {};
    char bytes[marker_size];
    ReadResult read = host::read_at(fd, bytes, sizeof bytes, size - marker_from_end);
    if (read.count != sizeof bytes)
        return {false, read.error != 0 ? read.error : EIO};  // the file ended early: it shrank
    return {marker_matches(bytes), 0};
}

// The stored record, or the reason it could not be read.
struct RecordRead {
    ConfigRecord record;
    int error = 0;
};
RecordRead read_record(int fd, std::int64_t size)
{
    RecordRead out;
    std::memset(&out.record, 0, sizeof out.record);
    ReadResult read = host::read_at(fd, &out.record, sizeof out.record, size - record_size);
    if (read.count != sizeof out.record)
        out.error = read.error != 0 ? read.error : EIO;
    return out;
}

std::string error_text(const char* what, int error) { return std::string(what) + ": " + system_error_text(error); }

// The first `count` bytes of `from` into `to`: 0, or the reason (EIO for a
// file that ended early).
int copy_bytes(int from, int to, std::int64_t count)
{
    // On the heap: a run must fit a small stack (ulimit -s).
    constexpr std::size_t block_size = 1 << 16;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[block_size]);
    if (!buffer)
        return ENOMEM;
    std::int64_t offset = 0;
    while (offset < count) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - offset, block_size));
        ReadResult read = host::read_at(from, buffer.get(), want, offset);
        if (read.count == 0)
            return read.error != 0 ? read.error : EIO;
        if (int error = host::write_all(to, buffer.get(), read.count).error; error != 0)
            return error;
        offset += static_cast<std::int64_t>(read.count);
        if (read.count < want && read.error != 0)
            return read.error;
    }
    return 0;
}

// Every writer of a program file (the daily runs of all nodes, configuration
// screens) takes this lock in the file's folder before it reads the stored
// record, and keeps it until the new file is in place. The program file
// itself is no use for that: it is replaced, and a lock goes with the old one.
constexpr char writers_lock_name[] = ".ZELK.LCK";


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

// The program file's bytes with the changed record at the tail, written to
// the replacement; the reason when they could not be.
SaveResult write_changed(FileReplacement& replacement, const RecordChange& change)
{
    FileReplacement::OldFile old = replacement.open_old();
    if (old.replaced)
        return {false, "the program file was replaced while it was being saved"};
    if (!old.fd)
        return {false, error_text("cannot open the program file", old.error)};
    std::int64_t size = old.size;

    // The record as the file holds it at this moment, under the lock.
    // A read that fails is no missing tail: a second tail would be added.
    Tail tail = find_tail(old.fd.get(), size);
    if (tail.error != 0)
        return {false, error_text("cannot read the program file", tail.error)};
    ConfigRecord record;
    std::memset(&record, 0, sizeof record);
    if (tail.stored) {
        RecordRead stored = read_record(old.fd.get(), size);
        if (stored.error != 0)
            return {false, error_text("cannot read the program file", stored.error)};
        record = stored.record;
    }
    change(record, tail.stored);

    int out = replacement.fd();
    if (int error = copy_bytes(old.fd.get(), out, tail.stored ? size - record_size : size); error != 0)
        return {false, error_text("cannot copy the program file", error)};
    int error = tail.stored ? 0 : host::write_all(out, tail_start, tail_start_size).error;
    if (error == 0)
        error = host::write_all(out, &record, sizeof record).error;
    if (error != 0)
        return {false, error_text("cannot write the program file", error)};
    return {true, {}};
}

SaveResult save_with(const HostPath& path, const RecordChange& change)
{
    // The lock is taken in the folder the walk ends in; a first walk finds it.
    WritePlace place = find_write_place(path);
    if (place.refused_link)
        return {false, refused_link_text};
    if (!place.ok())
        return {false, error_text("cannot open the program file", place.error)};
    // Without a lock file (a folder we may not add to) the save fails at its
    // temporary anyway.
    UniqueFd lock = take_lock_file(place.dir.get(), writers_lock_name);

    FileReplacement replacement;
    if (ReplaceStart start = replacement.begin(path, save_options()); start != ReplaceStart::ready)
        return refusal(start, replacement.error());
    if (SaveResult written = write_changed(replacement, change); !written.ok)
        return written;
    if (!replacement.commit())
        return {false, error_text("cannot replace the program file", replacement.error())};
    return {true, {}};
}

}  // namespace

void set_program_path(HostPath path) { kept_program_path = std::move(path); }
const HostPath& program_path() { return kept_program_path; }

LoadResult load_config(const HostPath& path)
{
    OpenResult opened = host::open_file(path, {});
    if (!opened.ok())
        return {ConfigLoad::unreadable, opened.error};
    int fd = opened.fd.get();
    StateResult st = host::state_of_opened(opened);
    if (!st.ok())
        return {ConfigLoad::unreadable, st.error};
    // A read that fails is no missing configuration: the run would go on
    // with the defaults (no day, no bulletins) and turn the board's day.
    // The marker and the record behind it come in one read.
    std::int64_t size = st.state.size;
    if (size < marker_from_end)
        return {ConfigLoad::missing};
    char tail[marker_from_end];
    ReadResult read = host::read_at(fd, tail, sizeof tail, size - marker_from_end);
    if (read.count != sizeof tail)
        return {ConfigLoad::unreadable, read.error != 0 ? read.error : EIO};  // the file ended early: it shrank
    if (!marker_matches(tail))
        return {ConfigLoad::missing};
    ConfigRecord record;
    std::memcpy(&record, tail + marker_size, sizeof record);
    return {ConfigLoad::stored, 0, record};
}

SaveCheck check_save_config(const HostPath& path)
{
    SaveCheck out;
    ReplacePlan plan = plan_replacement(path, save_options());
    // A walk that found no folder: as save_with says it.
    if (plan.start == ReplaceStart::failed && plan.name.empty())
        out.result = {false, error_text("cannot open the program file", plan.error)};
    else
        out.result = refusal(plan.start, plan.error);
    if (plan.old.exists()) {
        OwnerAfterReplace owner = owner_after_replace(plan);
        out.owner_kept = owner.owner_kept;
        out.group_kept = owner.group_kept;
        out.links = plan.old.links;
    }
    return out;
}

SaveResult save_config(const ConfigRecord& record, const HostPath& path)
{
    return save_with(path, [&](ConfigRecord& stored, bool) { stored = record; });
}

SaveResult save_config_settings(const ConfigRecord& record, const HostPath& path)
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

SaveResult save_config_day(std::int32_t day, const ConfigRecord& fallback, const HostPath& path)
{
    return save_with(path, [&](ConfigRecord& stored, bool has_stored) {
        if (!has_stored)
            stored = fallback;
        stored.last_run_day = day;
    });
}

}  // namespace zelk
