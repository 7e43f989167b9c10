// A DOS text file written whole: every line feed goes out as CR LF, and the
// new contents replace the old ones only once they are completely on disk.
//
// The bytes go to a temporary file beside the target, which is renamed over
// it by commit() (see file_replace.h, also for the links that are followed).
// Someone reading the file on another node therefore sees either the old or
// the new contents, never half of them, and a write that fails midway (a
// full disk) leaves the old file as it was. A directory that does not let us
// create the temporary file gets the target opened in place, truncated, as a
// DOS program would have done.
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/file_result.h"

namespace zelk {

// What a bulletin's file would meet, and where on the host it is (empty for
// a drive that is not mapped, which open() refuses).
struct OutputPlan {
    HostPath host;
    ReplacePlan plan;
};

class DosTextOutput {
public:
    DosTextOutput() = default;
    DosTextOutput(const DosTextOutput&) = delete;
    DosTextOutput& operator=(const DosTextOutput&) = delete;
    ~DosTextOutput();  // a file never committed is abandoned

    // Why the file cannot be written at all, if it cannot (the system's
    // reason for the step that failed); nothing is reported, except a link
    // of another user that is not followed.
    // `to_disk`: commit() waits until the contents are on the disk before the
    // rename, so that even a power cut cannot leave an empty file behind; a
    // file that is written again soon anyway can go without that wait.
    FileError open(const DosPath& path, bool to_disk = true);

    // What open() would meet for `path`, found without creating or changing
    // anything.
    static OutputPlan plan(const DosPath& path);
    bool is_open() const { return fd_ >= 0; }
    // The last open() met a link of another user in a folder others may
    // write, and told of it.
    bool refused_link() const { return refused_link_; }

    // A bulletin is written in thousands of small pieces; the common case,
    // a piece that fits in the buffer, is copied in place without a call.
    void write(std::string_view text)
    {
        if (text.size() <= room() / 2)
            used_ = static_cast<std::size_t>(expand(text, buffer_.get() + used_) - buffer_.get());
        else
            write_long(text);
    }
    void put(char c)
    {
        if (room() < 2)
            flush();
        if (c == '\n')
            buffer_[used_++] = '\r';
        buffer_[used_++] = c;
    }
    void repeat(char c, int count);

    // Room for a line of at most `size` bytes (no more than half the
    // buffer), composed in place by the caller exactly as the file is to hold
    // it, CR LF included; line_written() takes the end of what was composed.
    char* line_space(std::size_t size)
    {
        if (room() < size)
            flush();
        return buffer_.get() + used_;
    }
    void line_written(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    // Puts the contents in place, or says why they could not be; then the
    // old file is left untouched (unless it was written in place).
    FileError commit();
    // Throws the new contents away.
    void abandon();

private:
    std::size_t room() const { return buffer_size - used_; }
    // Copies `text` to `to`, each line feed as CR LF; returns the end.
    static char* expand(std::string_view text, char* to)
    {
        for (char c : text) {
            if (c == '\n')
                *to++ = '\r';
            *to++ = c;
        }
        return to;
    }
    void write_long(std::string_view text);
    void flush();
    void reset();

    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    bool in_place_ = false;
    bool to_disk_ = true;
    bool refused_link_ = false;
    FileReplacement replacement_;
    std::size_t used_ = 0;
    // Bytes in the file so far, and how many of them the disk was told to
    // start writing.
    std::size_t written_ = 0, sent_ = 0;
    static constexpr std::size_t writeback_step = 256 * 1024;
    // A bulletin of a large board runs to megabytes and each block is one
    // write: blocks this large keep the writes few, while the memory held
    // stays the same for any number of callers. Only the pages a bulletin
    // reaches are touched, so a small one costs no more memory.
    // Two bulletins are written at once from one frame, and a run must fit
    // a small stack (ulimit -s): the first two outputs alive take blocks
    // kept in the program's data, which cost neither a call to get nor
    // memory until a bulletin reaches their pages; any more come from the
    // heap. Page-aligned, as the kernel copies from such a block fastest.
    static constexpr std::size_t buffer_size = 256 * 1024;
    static constexpr std::align_val_t buffer_alignment{4096};
    static char* take_buffer();
    static void give_back(char* buffer);
    struct BufferReturn {
        void operator()(char* p) const { give_back(p); }
    };
    std::unique_ptr<char[], BufferReturn> buffer_{take_buffer()};
};

}  // namespace zelk
