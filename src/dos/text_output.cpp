#include "dos/text_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/host_files.h"

namespace zelk {
DosTextOutput::~DosTextOutput() { abandon(); }

namespace {

constexpr std::size_t kept_blocks = 2;
struct KeptBlocks {
    std::mutex guard;
    bool taken[kept_blocks] = {};
};
KeptBlocks kept;
alignas(4096) char kept_block[kept_blocks][256 * 1024];

}  // namespace

char* DosTextOutput::take_buffer()
{
    static_assert(sizeof kept_block[0] == buffer_size);
    {
        std::lock_guard<std::mutex> hold(kept.guard);
        for (std::size_t i = 0; i < kept_blocks; ++i)
            if (!kept.taken[i]) {
                kept.taken[i] = true;
                return kept_block[i];
            }
    }
    return static_cast<char*>(::operator new[](buffer_size, buffer_alignment));
}

void DosTextOutput::give_back(char* buffer)
{
    std::lock_guard<std::mutex> hold(kept.guard);
    for (std::size_t i = 0; i < kept_blocks; ++i)
        if (buffer == kept_block[i]) {
            kept.taken[i] = false;
            return;
        }
    ::operator delete[](buffer, buffer_alignment);
}

namespace {

// Only plain files are bulletins: a directory, a device or a pipe under that
// name is left alone. A file the sysop made read-only stays as it is, as it
// would have on DOS. A folder that refuses new files gets the file written
// in place.
constexpr bool bulletin_in_place = true;

ReplaceOptions bulletin_options(bool to_disk)
{
    ReplaceOptions options;
    options.to_disk = to_disk;
    return options;
}

}  // namespace

OutputPlan DosTextOutput::plan(const DosPath& path)
{
    OutputPlan out{host_path(path), {}};
    if (out.host.empty())
        out.plan.error = ENOENT;
    else
        out.plan = plan_replacement(out.host, bulletin_options(true), bulletin_in_place);
    return out;
}

FileError DosTextOutput::open(const DosPath& dos_path, bool to_disk)
{
    abandon();
    refused_link_ = false;
    to_disk_ = to_disk;
    HostPath host = host_path(dos_path);
    if (host.empty()) {
        error_ = ENOENT;
        return {error_};
    }
    switch (replacement_.begin(host, bulletin_options(to_disk), bulletin_in_place)) {
    case ReplaceStart::ready:
    case ReplaceStart::in_place:
        fd_ = replacement_.fd();
        in_place_ = replacement_.in_place();
        return {};
    case ReplaceStart::refused_link:
        diagnose_file("not written: a link of another user in a folder others may write", dos_path);
        refused_link_ = true;
        break;
    case ReplaceStart::not_writable:
    case ReplaceStart::failed:
        break;
    }
    int error = replacement_.error();
    reset();
    // A file we may not write (read-only, a planted link) fails without a
    // reason of the system's.
    error_ = error != 0 ? error : EACCES;
    return {error_};
}

void DosTextOutput::write_long(std::string_view text)
{
    // Pieces of at most half the buffer: each fits even when every byte is a
    // line feed.
    const std::size_t piece = buffer_size / 2;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), piece);
        if (room() < 2 * n)
            flush();
        used_ = static_cast<std::size_t>(expand(text.substr(0, n), buffer_.get() + used_) - buffer_.get());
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
        std::memset(buffer_.get() + used_, c, n);
        used_ += n;
        left -= n;
    }
}

void DosTextOutput::flush()
{
    if (fd_ >= 0 && !failed_ && used_ > 0) {
        if (int error = host::write_all(fd_, buffer_.get(), used_).error; error == 0) {
            written_ += used_;
        } else {
            failed_ = true;
            error_ = error;
        }
    }
    used_ = 0;
    // The disk starts on what is written while the rest is still being
    // formatted, so that commit's fsync waits only for the last part.
    if (to_disk_ && !in_place_ && !failed_ && written_ - sent_ >= writeback_step) {
        host::start_writeback(fd_, static_cast<std::int64_t>(sent_), static_cast<std::int64_t>(written_ - sent_));
        sent_ = written_;
    }
}

FileError DosTextOutput::commit()
{
    // Nothing to put in place: why the open failed, or that there was none.
    if (fd_ < 0)
        return {error_ != 0 ? error_ : EBADF};
    flush();
    bool placed = !failed_ && replacement_.commit();
    int error = failed_ ? error_ : replacement_.error();
    if (!placed)
        replacement_.abandon();
    reset();
    if (placed)
        return {};
    // A file written in place whose close failed comes back without a
    // reason of the system's; it was refused all the same.
    return {error != 0 ? error : EACCES};
}

void DosTextOutput::abandon()
{
    replacement_.abandon();
    reset();
}

void DosTextOutput::reset()
{
    fd_ = -1;
    failed_ = false;
    error_ = 0;
    in_place_ = false;
    used_ = 0;
    written_ = sent_ = 0;
}

}  // namespace zelk
