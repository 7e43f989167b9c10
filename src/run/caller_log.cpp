#include "run/caller_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bulletin/caller_record.h"
#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "dos/host_files.h"
#include "dos/unique_fd.h"

namespace zelk {
namespace {

constexpr long long record_size = sizeof(CallerRecord);

// Writes one whole record at a record boundary: 0, or the system's reason
// why it could not. A write the disk cannot take is undone, so that the log
// never keeps part of a record; the record that was there before (if any)
// is put back.
int put_record(int fd, const CallerRecord& record, long long at, const CallerRecord* before)
{
    int error = write_all_at(fd, &record, sizeof record, at).error;
    // Flushed before the lock goes, so that a node on another machine
    // reads what we wrote.
    if (error == 0)
        error = flush_file_data(fd).error;
    if (error != 0) {
        // Nothing more can be done when the undoing fails too: the record
        // stays as far as it got, or the next append replaces the part.
        if (before)
            static_cast<void>(write_once_at(fd, before, sizeof *before, at));
        else
            static_cast<void>(host::cut_file_to(fd, at));
    }
    return error;
}

LogUpdate unusable(const char* headline, const char* what, const DosPath& path, int error,
                   std::string reason = {})
{
    return LogUpdate{LogOutcome::unusable, FileFailure{headline, what, path, error, std::move(reason)}};
}

// Why the log could not be had: the rule for shared folders, the wait for
// another node, or the system's reason.
LogUpdate unopened(const LockedFile& log, int error, const DosPath& path)
{
    const char* what = "cannot open the caller log";
    if (log.refused != FileRefusal::none)
        return unusable("Unable to Open", what, path, 0, file_refusal_text(log.refused));
    if (log.status == LockedOpen::timed_out)
        return unusable("Unable to Open", what, path, 0, lock_held_reason());
    return unusable("Unable to Open", what, path, error);
}

LogUpdate written(int error, const DosPath& path)
{
    if (error != 0)
        return unusable("Unable to Write", "cannot write the caller log", path, error);
    return LogUpdate{};
}

void copy_text(char (&field)[31], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 30));
}

CallerRecord new_caller(const char* caller_name, const UserControlRecord& user, std::uint16_t count)
{
    CallerRecord record;
    std::memset(&record, 0, sizeof record);
    copy_text(record.name, caller_name);
    copy_text(record.city, user_city(user));
    record.total_calls = static_cast<std::int16_t>(count);
    record.calls_today = 1;
    return record;
}

}  // namespace

LogUpdate update_caller_log(const DosPath& data_dir, const char* caller_name, const UserControlRecord& user)
{
    DosPath path = data_dir.file(caller_log_name);
    // Several nodes may count calls in one log: the search and the write
    // that follows it must not interleave with another node's.
    LockedFile log = open_locked(path, LockKind::exclusive);
    if (log.status != LockedOpen::locked)
        return unopened(log, log.error, path);
    UniqueFd& fd = log.fresh;
    bool reopened = false;

    // The log holds only the low 16 bits of the BBS's count; comparing those
    // is exact for every count.
    const auto count = static_cast<std::uint16_t>(user_total_calls(user) & 0xFFFF);
    std::size_t caller_length = ::strnlen(caller_name, 31);

    // 33 KiB: the whole log of a small board in one read; on the heap, so
    // that a run fits a small stack (ulimit -s).
    constexpr std::size_t per_block = 512;
    constexpr std::size_t block_bytes = per_block * sizeof(CallerRecord);
    std::unique_ptr<CallerRecord[]> block(new (std::nothrow) CallerRecord[per_block]);
    if (!block)
        return unusable("Unable to Open", "cannot read the caller log", path, ENOMEM);
    long long offset = 0;
    // Read up to the size the fresh open saw, as the lock keeps it: no read
    // past the end to find the end.
    std::int64_t known_size = log.fresh_size;
    for (;;) {
        std::size_t want = block_bytes;
        if (known_size >= offset && known_size - offset < static_cast<std::int64_t>(block_bytes))
            want = static_cast<std::size_t>(known_size - offset);
        ReadResult read = host::read_at(fd.get(), block.get(), want, offset);
        std::size_t got = read.count;
        // A network folder that lost track of the file since it was opened
        // gets one more open under the same lock; the search starts again.
        if (got < want && stale_handle(read.error) && !reopened) {
            reopened = true;
            OpenResult again = reopen_locked(path, log.fd.get(), LockKind::exclusive);
            if (!again.ok())
                return unusable("Unable to Open", "cannot read the caller log", path, again.error);
            fd = std::move(again.fd);
            offset = 0;
            known_size = -1;
            continue;
        }
        // A read that fails is no end of the log: a record appended there
        // would overwrite the callers after it.
        if (got < block_bytes && read.error != 0)
            return unusable("Unable to Open", "cannot read the caller log", path, read.error);
        std::size_t whole = got / sizeof(CallerRecord);
        for (std::size_t i = 0; i < whole; ++i) {
            CallerRecord& record = block[i];
            if (!same_name(record.name, sizeof record.name, caller_name, caller_length))
                continue;
            if (static_cast<std::uint16_t>(record.total_calls) == count)
                return LogUpdate{LogOutcome::incomplete_logon, {}};
            CallerRecord before = record;
            record.total_calls = static_cast<std::int16_t>(count);
            record.calls_today = static_cast<std::int16_t>(record.calls_today + 1);
            long long at = offset + static_cast<long long>(i) * record_size;
            return written(put_record(fd.get(), record, at, &before), path);
        }
        offset += static_cast<long long>(whole) * record_size;
        if (got < block_bytes)
            break;
    }

    // A new caller of the day goes at the last whole-record boundary, so a
    // record left short by a crash is replaced and the file is aligned again.
    return written(put_record(fd.get(), new_caller(caller_name, user, count), offset, nullptr), path);
}

}  // namespace zelk
