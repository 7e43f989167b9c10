// The host's file system as the rest of src/dos uses it. Every call of the
// system's file functions is in the platform's folder (src/dos/posix/ for
// POSIX systems); the rules for board files, the DOS names and the
// replacement of files whole are built on these in portable code.
//
// Descriptors are the platform's handles for opened files and folders: the
// walk under the link rule holds the folders it passes through open, so
// that a name swapped behind its back is never followed.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"
#include "dos/file_result.h"

namespace zelk::host {

enum class Access { read, write, read_write };

struct OpenRequest {
    Access access = Access::read;
    bool create = false;     // made when missing (0666, less the umask)
    bool exclusive = false;  // made, never opened when it is there
    bool truncate = false;
    // Only a plain file is kept: the open never waits on a FIFO, and a
    // folder is refused with EISDIR, anything else with `not_plain`.
    bool plain_only = true;
    int not_plain = ENXIO;
    // A kept file waits as any file does, unless this asks otherwise.
    bool stay_nonblocking = false;
    // open_file only: a link at the last name is followed (else ELOOP).
    bool follow_link = true;
    // Never waiting on a FIFO while opening; only a file that cannot be one
    // (made exclusively) is opened as any other.
    bool nonblocking_open = true;
    // A name of our own that no DOS path looks up (a temporary): making it
    // leaves the run's memory of folder listings as it was.
    bool looked_up_name = true;
};

// Opens `path`, following links as the system does.
OpenResult open_file(const HostPath& path, const OpenRequest& request);
// Opens `name` in the opened folder `folder`, never through a link at that
// name (ELOOP).
OpenResult open_in(int folder, const std::string& name, const OpenRequest& request);

// How host paths are written: the separators between names, and the root
// a path from the root begins with: "/" on POSIX; on Windows a drive
// ("C:/", "C:\ "), a share ("//server/share/", "\\server\share\ ") or a
// lone separator (the root of the current drive).
bool is_separator(char c);
// The separator the system itself writes, which the host paths made here
// use throughout: what a message shows can be pasted back into the
// system's own shell ('/' on POSIX, '\' on Windows, where cmd takes a
// '/' for a switch).
char own_separator();
// How many leading characters of `path` are its root; 0 for a path from
// the current folder.
std::size_t root_length(std::string_view path);
// The folder a root names (the leading root_length() characters of a
// path; "" for the current folder), opened to walk from, not to read.
OpenResult open_root(const HostPath& root);

// The host folder a DOS drive letter stands for, ending in a separator;
// nullopt when the drive stands for none.
std::optional<std::string> dos_drive_root(char letter);
// Whether DOS drives are host folders named by the ZELK_DRIVE_X settings
// (a system without drives of its own), rather than the system's drives.
bool drive_table_in_use();
// How many leading characters of a DOS path name a network share that the
// host opens as it stands ("\\SERVER\SHARE\ "); 0 where there is none, and
// on a host without such names (there a leading backslash is the root).
std::size_t dos_share_length(std::string_view dos_path);

// A name in an opened folder, opened to look at or walk into (a link as
// the link itself), with its state.
struct Entry {
    UniqueFd fd;
    FileState state;
    int error = 0;
};
Entry open_entry(int folder, const std::string& name);
// The state open_entry would find at the name, without holding it open.
StateResult entry_state_in(int folder, const std::string& name);
// The folder at `path` (from the root, or from the current folder) opened
// to walk from in one step, where the system can refuse every link on the
// way: ELOOP when a link is met, ENOSYS (or the like) where it cannot (the
// walk then goes one name at a time), else the folder's own failure.
OpenResult open_folder_without_links(const HostPath& path);
// A second descriptor of what `fd` has open, closed on its own; ENOSYS
// where the platform offers none (the walk then keeps no folder).
OpenResult duplicate(int fd);
// Where an entry opened as a link points.
struct LinkText {
    std::string text;
    int error = 0;
};
LinkText read_link(int link);

StateResult state_of(int fd);
// The file as its open found it where the open looked, else asked anew.
inline StateResult state_of_opened(const OpenResult& opened)
{
    return opened.state ? StateResult{*opened.state, 0} : state_of(opened.fd.get());
}
// The name itself: a link is a link.
StateResult state_in(int folder, const std::string& name);
// What `path` names, followed through links unless `follow_link` is false
// (then a link is a link); a DOS device counts as there and no plain file.
StateResult state_at(const HostPath& path, bool follow_link = true);
// Whether anything has the name: a file, a folder, a link to nowhere.
bool name_exists(const HostPath& path);

enum class Permission {
    write_as_real_user,  // the file may be written by the user who started us
    read_and_write,      // ... read and written with the rights the run has
    add_names,           // the folder ("."), that new names may be made in it
};
// Why not, if not.
FileError access_error_in(int folder, const std::string& name, Permission permission);

FileError remove_in(int folder, const std::string& name);
// The name `path` itself (a link, not what it points to).
FileError remove_file(const HostPath& path);
// A file held open there, a running program's file among them, is replaced
// as any other: where the system replaces no file in use (Windows), the old
// one steps aside first (a running program's copies are removed at a later
// start by remove_set_aside_program_files).
FileError rename_in(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name);
// As rename_in, but a file already under the new name is never replaced:
// EEXIST then, and both names stay as they were.
FileError rename_in_new(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name);

// Cuts (or grows) the file to `size` bytes.
FileError cut_file_to(int fd, std::int64_t size);
FileError set_times(int fd, FileTime accessed, FileTime modified);
// What was written, on the disk: `data` the bytes and what reading them
// back needs, `all` every fact of the file too. A file that cannot be
// flushed (a pipe, some network files, a handle only read) is EINVAL.
enum class Sync { all, data };
FileError sync_file(int fd, Sync what);
// The folder's names on the disk; nothing to do where it cannot be done.
void sync_folder(int folder);
// Asks the disk to start writing a range already written, without waiting.
void start_writeback(int fd, std::int64_t from, std::int64_t length);

// One read from the file position, again after a signal.
ReadResult read_some(int fd, void* buffer, std::size_t size);
// Exactly `size` bytes from `offset` unless the file ends first (a short
// count with error 0), without moving the file position.
ReadResult read_at(int fd, void* buffer, std::size_t size, std::int64_t offset);
// All `size` bytes from the file position, again after a signal. A
// non-blocking descriptor that takes no more fails with EAGAIN; what was
// written before a failure stays written.
FileError write_all(int fd, const void* buffer, std::size_t size);
// One write of at most `size` bytes at `offset`, again after a signal,
// without moving the file position.
WriteResult write_at(int fd, const void* buffer, std::size_t size, std::int64_t offset);

// A file of our own with no name: in $TMPDIR (or /tmp) where that folder
// takes one, else in memory outside the process; `in_memory` asks for that
// at once.
OpenResult open_scratch(bool in_memory = false);

// Calls `each` with every name in the opened folder; the reason when the
// folder could not be read.
FileError for_each_name(int folder, const std::function<void(const char* name)>& each);

// The entry of `folder` (empty for the current folder) whose name is
// `name` ignoring case. `read` is false when the folder could not be read;
// `found` is empty when no entry matches.
struct NameSearch {
    bool read = false;
    std::string found;
};
NameSearch find_name_ignoring_case(const HostPath& folder, const std::string& name);
// Every name of `folder` (a path, "" for the current folder) in the order
// the system lists them; `read` is false when the folder could not be read
// to its end.
struct NameList {
    bool read = false;
    std::vector<std::string> names;
};
NameList list_names(const HostPath& folder);
// How many times this process has made, renamed or removed a name that a
// DOS path may look up: a folder's listing read at another count may be out
// of date.
std::uint64_t name_changes();
// Whether the system itself finds names ignoring case (Windows): there a
// name that opens may still differ in case from the folder's entry.
bool system_ignores_case();

// The current folder from the root; empty when it cannot be told.
HostPath current_folder();

// The reason a network folder gives for a descriptor of a file it no longer
// knows (ESTALE); 0 where the platform has no such reason.
int stale_handle_reason();

// `path` from the root with every link and dot resolved; empty when it
// cannot be.
HostPath real_path(const HostPath& path);
// The system's table of mounts in the form of Linux's /proc/self/mountinfo;
// empty where there is none.
std::string mount_table();

}  // namespace zelk::host
