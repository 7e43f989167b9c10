#include "bulletin/caller_log_reader.h"

#include <unistd.h>

#include <cstring>

#include "dos/dos_file.h"

namespace zelk {

CallerLogReader::CallerLogReader() : block_(new unsigned char[block_size]) {}

CallerLogReader::~CallerLogReader() { close(); }

bool CallerLogReader::open(std::string_view dos_path)
{
    close();
    // Every reader of the log opens it here; a shared lock, when the log
    // gets one, belongs right after this open.
    fd_ = dos_open_read(dos_path);
    pos_ = len_ = 0;
    ended_ = false;
    return fd_ >= 0;
}

void CallerLogReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void CallerLogReader::rewind()
{
    if (fd_ >= 0)
        ::lseek(fd_, 0, SEEK_SET);
    pos_ = len_ = 0;
    ended_ = false;
}

bool CallerLogReader::next(CallerRecord& record)
{
    if (len_ - pos_ < sizeof record) {
        if (ended_ || fd_ < 0)
            return false;
        // A record may straddle two blocks: keep its first part in front.
        std::size_t kept = len_ - pos_;
        std::memmove(block_.get(), block_.get() + pos_, kept);
        std::size_t got = read_fully(fd_, block_.get() + kept, block_size - kept);
        if (got < block_size - kept)
            ended_ = true;
        pos_ = 0;
        len_ = kept + got;
        if (len_ < sizeof record) {
            pos_ = len_;
            return false;
        }
    }
    std::memcpy(&record, block_.get() + pos_, sizeof record);
    pos_ += sizeof record;
    return true;
}

}  // namespace zelk
