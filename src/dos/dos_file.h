// The DOS file services the program relies on: opening by DOS name, reading
// the BBS's text files as text (CR LF arrives as one line feed, Ctrl-Z ends
// the file), finding and deleting. Record files are read and written as raw
// bytes through the descriptors these return.
#pragma once
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// Read-only, shared with other programs; -1 when it cannot be opened.
int dos_open_read(std::string_view dos_path);

// Deletes the file; false when it could not be deleted (a missing file too).
// A link is deleted itself, never what it points to.
bool dos_delete(std::string_view dos_path);

// Whether the name is taken: a file, a folder, or a link (one that points
// nowhere too).
bool dos_file_exists(std::string_view dos_path);

// Opens a host path with open(2) flags, without waiting on a FIFO, and keeps
// it only when it is a plain file: a directory (EISDIR), a FIFO or a device
// (ENXIO) counts as a file that cannot be opened. -1 with errno on failure.
int open_host_file(const std::string& host, int flags, unsigned mode = 0);

// The check behind every open of a board file: `fd`, opened with O_NONBLOCK
// so that a FIFO could not make the open wait, is kept only when it is a
// plain file. Else it is closed, and -1 returned with errno EISDIR for a
// folder and `not_plain` for anything else. A kept descriptor waits again as
// any file does, unless `flags` (those it was opened with) asked otherwise.
int keep_plain_file(int fd, int flags, int not_plain = ENXIO);

// Reads exactly `size` bytes from `offset` unless the file ends first, without
// moving the file position; returns the count. After a short count errno
// tells the end of the file (0) from a read that failed.
std::size_t pread_fully(int fd, void* buffer, std::size_t size, long long offset);

// Writes all `size` bytes, again after a signal; false on any failure, a
// non-blocking descriptor that takes no more (EAGAIN) included. What was
// written before the failure stays written.
bool write_fully(int fd, const void* buffer, std::size_t size);

// A file of our own with no name, for data too long to hold in memory: in
// $TMPDIR (or /tmp) where that folder takes one, else in memory outside the
// process (a memfd); read and write, gone once closed. -1 with errno.
// `in_memory` asks for the memfd at once (where the folder had no room).
int open_scratch_file(bool in_memory = false);

// A file of the BBS read as DOS text.
class DosTextFile {
public:
    DosTextFile() = default;
    DosTextFile(const DosTextFile&) = delete;
    DosTextFile& operator=(const DosTextFile&) = delete;
    ~DosTextFile();

    bool open(std::string_view dos_path);
    bool is_open() const { return fd_ >= 0; }
    void close();

    // The next character, CR LF read as '\n'; -1 at the end of the file.
    int get();

    // Up to `max_chars` characters, ending after a line feed when one comes
    // first (as fgets with a buffer of max_chars + 1); false at the end.
    bool read_piece(std::string& out, std::size_t max_chars);

private:
    int raw();
    int fd_ = -1;
    bool ended_ = false;
    int pushed_ = -1;
    unsigned char buffer_[4096];
    std::size_t pos_ = 0, len_ = 0;
};

}  // namespace zelk
