// Reading the caller log ZELK.DAT record by record. The log is read in large
// blocks, but never held whole: a busy board's log may be long, and the
// program runs after every call.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/caller_record.h"
#include "dos/dos_path.h"
#include "dos/unique_fd.h"

namespace zelk {

enum class LogOpen {
    opened,
    missing,     // not there: an empty day (a link of another user in a
                 // folder others may write is not there either; it is told)
    busy,        // another node kept it locked longer than we may wait
    unreadable,  // there, but the system would not open it (read_error() says why)
};

class CallerLogReader {
public:
    CallerLogReader();
    ~CallerLogReader();
    CallerLogReader(const CallerLogReader&) = delete;
    CallerLogReader& operator=(const CallerLogReader&) = delete;

    // Read-only; the log is never created here. Other nodes may be counting
    // calls in it, so it is read under a shared lock, held until close():
    // the bulletins written from it then show one moment of the log, and
    // they are in place before the next call can change it.
    LogOpen open(const DosPath& dos_path);

    // Reads a log that the caller has opened and locked itself; the
    // descriptor stays the caller's, and is read from its first byte
    // whatever its file position.
    void attach(int fd);

    void close();

    // Back to the first record, for the next bulletin of the same log.
    void rewind();

    // The next whole record; none at the end. Bytes at the end that do not
    // make up a whole record are not a caller and are passed over.
    std::optional<CallerRecord> next();

    // Why the last next() ended before the end of the file, or why open()
    // found the log unreadable; 0 for neither. The bulletins show what could
    // be read; a listing must say it is short.
    int read_error() const { return error_; }

private:
    void start_over();
    static constexpr std::size_t block_size = 65536;
    int fd_ = -1;
    UniqueFd owned_;       // the log that open() opened, opened again once locked
    UniqueFd owned_lock_;  // ... and the descriptor that holds its lock
    DosPath path_;         // ... and its path, for one more open after ESTALE
    long long offset_ = 0;  // of the next byte to read into the block
    long long known_end_ = -1;  // the log's size under the lock, where known
    std::unique_ptr<unsigned char[]> block_;
    std::size_t pos_ = 0, len_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

}  // namespace zelk
