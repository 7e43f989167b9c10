// Reading the caller log ZELK.DAT record by record. The log is read in large
// blocks, but never held whole: a busy board's log may be long, and the
// program runs after every call.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

#include "bulletin/caller_record.h"

namespace zelk {

class CallerLogReader {
public:
    CallerLogReader();
    ~CallerLogReader();
    CallerLogReader(const CallerLogReader&) = delete;
    CallerLogReader& operator=(const CallerLogReader&) = delete;

    // Read-only; the log is never created here. False when it cannot be
    // opened (a missing log is an empty day).
    bool open(std::string_view dos_path);
    void close();

    // Back to the first record, for the next bulletin of the same log.
    void rewind();

    // The next whole record; false at the end. Bytes at the end that do not
    // make up a whole record are not a caller and are passed over.
    bool next(CallerRecord& record);

private:
    static constexpr std::size_t block_size = 65536;
    int fd_ = -1;
    std::unique_ptr<unsigned char[]> block_;
    std::size_t pos_ = 0, len_ = 0;
    bool ended_ = false;
};

}  // namespace zelk
