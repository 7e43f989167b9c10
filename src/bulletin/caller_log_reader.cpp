#include "bulletin/caller_log_reader.h"

#include <cerrno>
#include <cstring>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "dos/host_files.h"

namespace zelk {
CallerLogReader::CallerLogReader() : block_(new unsigned char[block_size]) {}

CallerLogReader::~CallerLogReader() { close(); }

LogOpen CallerLogReader::open(const DosPath& dos_path)
{
    close();
    LockedFile log = open_locked(dos_path, LockKind::shared);
    if (log.status == LockedOpen::timed_out)
        return LogOpen::busy;
    if (log.status == LockedOpen::failed && log.refused != FileRefusal::none) {
        diagnose_file("not reading the caller log", dos_path, file_refusal_text(log.refused));
        return LogOpen::missing;
    }
    // Not there for us, as DOS would say: no such name, or no plain file
    // (a folder, a FIFO, a device). Anything else is a log we cannot read.
    int error = log.error;
    if (log.status == LockedOpen::failed && error != ENOENT && error != ENOTDIR && error != ENXIO &&
        error != EISDIR && error != ELOOP) {
        error_ = error;
        return LogOpen::unreadable;
    }
    if (log.status != LockedOpen::locked)
        return LogOpen::missing;
    attach(log.fresh.get());
    known_end_ = log.fresh_size;
    owned_ = std::move(log.fresh);
    owned_lock_ = std::move(log.fd);
    path_ = dos_path;
    return LogOpen::opened;
}

void CallerLogReader::attach(int fd)
{
    close();
    fd_ = fd;
    start_over();
}

void CallerLogReader::close()
{
    owned_.reset();
    owned_lock_.reset();
    path_ = DosPath();
    known_end_ = -1;
    fd_ = -1;
    error_ = 0;
}

void CallerLogReader::rewind()
{
    // A log that fitted the block whole, read to its end without a fault,
    // is read from the block again: the lock it is read under keeps it as
    // it was.
    if (ended_ && error_ == 0 && static_cast<long long>(len_) == offset_) {
        pos_ = 0;
        return;
    }
    start_over();
}

void CallerLogReader::start_over()
{
    offset_ = 0;
    pos_ = len_ = 0;
    ended_ = false;
    error_ = 0;
}

std::optional<CallerRecord> CallerLogReader::next()
{
    CallerRecord record;
    if (len_ - pos_ < sizeof record) {
        if (ended_ || fd_ < 0)
            return std::nullopt;
        // A record may straddle two blocks: keep its first part in front.
        std::size_t kept = len_ - pos_;
        std::memmove(block_.get(), block_.get() + pos_, kept);
        // Up to the size the fresh open saw, as the lock keeps it: no read
        // past the end to find the end.
        std::size_t want = block_size - kept;
        if (known_end_ >= offset_ && known_end_ - offset_ < static_cast<long long>(want))
            want = static_cast<std::size_t>(known_end_ - offset_);
        ReadResult read = host::read_at(fd_, block_.get() + kept, want, offset_);
        // A log this reader opened itself, which the network folder lost
        // track of since, is opened once more under the same lock.
        if (read.count < block_size - kept && stale_handle(read.error) && owned_ && !path_.empty()) {
            OpenResult again = reopen_locked(path_, owned_lock_.get(), LockKind::shared);
            path_ = DosPath();  // once
            known_end_ = -1;
            if (again.ok()) {
                owned_ = std::move(again.fd);
                fd_ = owned_.get();
                read = host::read_at(fd_, block_.get() + kept, block_size - kept, offset_);
            } else {
                read.error = again.error;
            }
        }
        std::size_t got = read.count;
        offset_ += static_cast<long long>(got);
        if (got < block_size - kept) {
            ended_ = true;
            error_ = read.error;  // 0 at the end of the file
        }
        pos_ = 0;
        len_ = kept + got;
        if (len_ < sizeof record) {
            pos_ = len_;
            return std::nullopt;
        }
    }
    std::memcpy(&record, block_.get() + pos_, sizeof record);
    pos_ += sizeof record;
    return record;
}

}  // namespace zelk
