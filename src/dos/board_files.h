// Small questions and writes on the board's files that the run and the
// bulletins need beside what dos_file.h offers. Each failure comes back as
// the system's reason (0 for none), taken at the call that failed.
#pragma once
#include <cstddef>
#include <string>

#include "dos/file_replace.h"
#include "dos/file_result.h"

namespace zelk {

// Opens `host` for reading and writing under the rules for shared folders,
// made (for everyone the umask allows) when it is not there.
BoardFile open_or_make_for_writing(const std::string& host);

// What a host path names, followed through links.
bool is_folder(const std::string& host);
bool is_plain_file(const std::string& host);
bool host_name_taken(const std::string& host);  // anything at all
// There, and not a plain file (a folder, a FIFO, a device).
bool is_other_than_plain_file(const std::string& host);

// Whether others than the owner of the folder holding `host` may write in
// it; also true when the folder cannot be looked at.
bool others_may_write_folder_of(const std::string& host);

// What an open file is now.
struct OpenFileFacts {
    int error = 0;  // the facts could not be had
    long long size = 0;
    unsigned long links = 0;  // names the file has
};
OpenFileFacts open_file_facts(int fd);

// Whether `host`, not followed if it is a link, is the file open as `fd`.
bool names_open_file(const std::string& host, int fd);

// Removes the name `host`: 0, or the system's reason.
int remove_host_file(const std::string& host);

// Writes all `size` bytes at `offset`, asking again after a short write so
// that the system says why it stopped: 0, or the reason.
int write_all_at(int fd, const void* data, std::size_t size, long long offset);

// One write of all `size` bytes at `offset`: 0, the system's reason, or
// ENOSPC for a write cut short.
int write_once_at(int fd, const void* data, std::size_t size, long long offset);

// Cuts the file to `size` bytes: 0, or the reason.
int cut_file_to(int fd, long long size);

// Flushes what was written to the disk: 0, or the reason. A file that
// cannot be flushed (EINVAL: a pipe, some network files) is no failure.
int flush_file_data(int fd);

// The program's own file as the system names it, or "" when it will not.
std::string running_program_file();

// Removes the copies of the program file `program` that a save of the
// settings set aside beside it while they were running (on a system that
// will not replace a running program's file), where none runs any more.
void remove_set_aside_program_files(const std::string& program);

// The real path of `path` (links and dots resolved), or `path` as given.
std::string real_path_or_same(const std::string& path);

// A plain file that we may run.
bool is_runnable_file(const std::string& path);

// A write past the file-size limit (ulimit -f) then fails with EFBIG as
// any failed write does, instead of ending the process by a signal.
void ignore_file_size_limit_signal();
// Standard output and error end their lines as the system's own text
// does: in LF on POSIX; in CR LF on Windows, where the logoff batch's log
// holds the batch's own CR LF lines beside ours and Notepad shows both.
// Every other byte goes out as it is.
void end_standard_stream_lines_as_the_system_does();

// Writes `text` straight to standard error, with no buffer or memory, its
// lines ended as above.
void write_to_standard_error(const char* text, std::size_t size);

}  // namespace zelk
