// The DOS file services the program relies on: opening by DOS name, and
// reading the BBS's text files as text (CR LF arrives as one line feed,
// Ctrl-Z ends the file). Record files are read and written as raw bytes
// through the descriptors these return, with the host's verbs
// (host_files.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "dos/file_result.h"

namespace zelk {

// Read-only, shared with other programs, and only a plain file: a folder
// (EISDIR), a FIFO or a device (ENXIO) counts as a file that cannot be
// opened. A drive without its folder is ENOENT.
OpenResult open_dos_file(const DosPath& path);

// A file of the BBS read as DOS text.
class DosTextFile {
public:
    DosTextFile() = default;
    DosTextFile(const DosTextFile&) = delete;
    DosTextFile& operator=(const DosTextFile&) = delete;

    // Why it cannot be opened, if it cannot.
    FileError open(const DosPath& path);
    bool is_open() const { return static_cast<bool>(fd_); }
    void close() { fd_.reset(); }

    // The next character, CR LF read as '\n'; -1 at the end of the file,
    // and also once a read has failed (read_error() then says why).
    int get();

    // Up to `max_chars` characters, ending after a line feed when one comes
    // first (as fgets with a buffer of max_chars + 1); nullopt at the end.
    // A piece that a failed read cut short is no line: check read_error().
    std::optional<std::string> read_piece(std::size_t max_chars);

    // Why the file stopped before its end: the system's reason of the read
    // that failed, 0 when it was read to the end (or so far).
    int read_error() const { return read_error_; }

private:
    int raw();
    UniqueFd fd_;
    int read_error_ = 0;
    bool ended_ = false;
    int pushed_ = -1;
    static constexpr std::size_t buffer_size = 4096;
    std::unique_ptr<unsigned char[]> buffer_{new unsigned char[buffer_size]};  // off the stack
    std::size_t pos_ = 0, len_ = 0;
};

}  // namespace zelk
