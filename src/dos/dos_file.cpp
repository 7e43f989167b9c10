#include "dos/dos_file.h"

#include <cerrno>

#include "dos/dos_path.h"
#include "dos/host_files.h"

namespace zelk {

OpenResult open_dos_file(const DosPath& path)
{
    HostPath host = host_path(path);
    if (host.empty())
        return {UniqueFd(), ENOENT};
    return host::open_file(host, host::OpenRequest{});
}

FileError DosTextFile::open(const DosPath& path)
{
    OpenResult opened = open_dos_file(path);
    fd_ = std::move(opened.fd);
    read_error_ = 0;
    ended_ = false;
    pushed_ = -1;
    pos_ = len_ = 0;
    return {opened.error};
}

int DosTextFile::raw()
{
    if (pushed_ >= 0) {
        int c = pushed_;
        pushed_ = -1;
        return c;
    }
    if (pos_ == len_) {
        if (ended_ || !fd_)
            return -1;
        ReadResult read = host::read_some(fd_.get(), buffer_.get(), buffer_size);
        if (read.count == 0) {
            // A failed read is no end of the file, but nothing can follow
            // it: what the caller does with the text so far is its own
            // decision, made on read_error().
            ended_ = true;
            read_error_ = read.error;
            return -1;
        }
        pos_ = 0;
        len_ = read.count;
    }
    return buffer_[pos_++];
}

int DosTextFile::get()
{
    if (ended_ && pos_ == len_ && pushed_ < 0)
        return -1;
    int c = raw();
    if (c == 0x1A) {  // Ctrl-Z: the end of a DOS text file
        ended_ = true;
        // Drops what is left in the buffer, so that later calls keep giving -1.
        pos_ = len_;
        pushed_ = -1;
        return -1;
    }
    if (c == '\r') {
        int next = raw();
        if (next == '\n')
            return '\n';
        // The byte after a lone CR is kept for the next call: CR CR LF gives '\r', then '\n'. At
        // the end of the file next is -1, which leaves nothing pushed.
        pushed_ = next;
    }
    return c;
}

std::optional<std::string> DosTextFile::read_piece(std::size_t max_chars)
{
    std::string out;
    while (out.size() < max_chars) {
        int c = get();
        if (c < 0)
            break;
        out += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

}  // namespace zelk
