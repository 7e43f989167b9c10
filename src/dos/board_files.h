// The rules for the board's files that the run and the bulletins need
// beside what file_replace.h offers, built on the host's verbs
// (host_files.h). Each failure comes back as the system's reason, taken
// at the call that failed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/file_result.h"

namespace zelk {

// Opens `path` for reading and writing under the rules for shared folders,
// made (for everyone the umask allows) when it is not there.
BoardFile open_or_make_for_writing(const HostPath& path);

// What a host path names, followed through links.
bool is_folder(const HostPath& path);
bool is_plain_file(const HostPath& path);
// There, and not a plain file (a folder, a FIFO, a device).
bool is_other_than_plain_file(const HostPath& path);

// Whether others than the owner of the folder holding `path` may write in
// it; also true when the folder cannot be looked at.
bool others_may_write_folder_of(const HostPath& path);

// Whether `path`, not followed if it is a link, is the file open as `fd`.
bool names_open_file(const HostPath& path, int fd);

// Writes all `size` bytes at `offset`, asking again after a short write so
// that the system says why it stopped.
FileError write_all_at(int fd, const void* data, std::size_t size, std::int64_t offset);

// One write of all `size` bytes at `offset`; a write cut short is ENOSPC.
FileError write_once_at(int fd, const void* data, std::size_t size, std::int64_t offset);

// Flushes what was written to the disk. A file that cannot be flushed (a
// pipe, some network files) is no failure.
FileError flush_file_data(int fd);

}  // namespace zelk
