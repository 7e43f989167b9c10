// Replacing a file whole, and finding where a file may be written at all.
//
// The rules every board file is opened by, whether it is read, written in
// place or replaced whole: the bulletins, the program's own file and the
// board's files in the data folder. Two things are settled once for all:
//
// Links and owners. A folder that strangers may write (a public files area,
// /tmp: anyone outside its group) may hold a symbolic link or a file planted
// by someone else, and a run as the BBS's user must not write through it. A
// link in such a folder is followed only when its owner is root, the running
// user, or the folder's owner, and a file is written in place only when one
// of those owns it. A folder that only its owner and its group may write is
// how the nodes of one board share a folder, each its own user: to its owner
// and to the members of its group the others' files and links there are the
// board's own. Root shares no folder: wherever anybody but root may write,
// a run as root keeps to the rules above. A file with other hard links is
// never written in place in a folder others may write, group or not. In a
// folder only its owner may write, links are followed as the kernel does.
// Windows has neither root nor groups of that kind: SYSTEM and the
// Administrators stand in root's place, and a folder is written by others
// where its access list lets anyone else add names (host_rights.h).
// The path is walked one name at a time through opened folders, so a name
// swapped between the check and the use is never followed.
//
// Replacing. The new contents go to a temporary file created beside the
// target (".ZELKxxxxxxxx.TMP", created exclusively), held under a lock while
// it is written, and renamed over the target once whole. A temporary that
// nobody holds is one a killed run left behind: the next replacement in
// that folder removes it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dos/dos_path.h"
#include "dos/file_result.h"
#include "dos/file_state.h"

namespace zelk {

// A folder's descriptor that the walk's memory and the places found from it
// share: one descriptor for every file of the folder, closed by the last.
class SharedFd {
public:
    SharedFd() = default;
    explicit SharedFd(UniqueFd fd) : fd_(fd ? std::make_shared<UniqueFd>(std::move(fd)) : nullptr) {}
    int get() const { return fd_ ? fd_->get() : -1; }
    explicit operator bool() const { return fd_ && *fd_; }
    void reset() { fd_.reset(); }

private:
    std::shared_ptr<UniqueFd> fd_;
};

// An opened folder and a name in it that is no symbolic link to follow (it
// may not exist yet).
struct WritePlace {
    SharedFd dir;               // the folder, opened to walk from; none on failure
    std::string name;           // the last name, in `dir`
    int error = 0;              // the system's reason of the failure
    bool refused_link = false;  // a link of another user in a shared folder
    // The folder as the walk saw it, where it did (a folder of the walk's
    // memory, or one it stepped into), and the last name as the walk found
    // it (missing: no such name) where it looked at it.
    std::optional<FileState> folder_state;
    std::optional<FileState> name_state;
    bool links_followed = false;  // the walk went through a link
    bool ok() const { return static_cast<bool>(dir); }
};

// Walks `path` under the link rule above.
WritePlace find_write_place(const HostPath& path);
// The walks after this start from the root again, not from a folder an
// earlier walk reached (a folder a network share may have lost the handle of).
void forget_walked_folders();

// Who counts as whom (the running user, root, a folder's owner, its group,
// strangers) is the host's to answer: host_rights.h.

// Why the rules for folders that others may write turned a board file down.
enum class FileRefusal {
    none,
    foreign_link,   // a link of another user
    hard_links,     // a file to be written in place has other hard links
    foreign_owner,  // ... or belongs to another user than ours, root, the folder's owner
};
// The reason as a diagnostic line gives it; "" for none.
const char* file_refusal_text(FileRefusal refusal);

// A board file opened under the rules.
struct BoardFile {
    UniqueFd fd;
    int error = 0;  // the reason, when !fd: ELOOP for a refused link, EMLINK
                    // for hard links, EPERM for another user's file
    FileRefusal refusal = FileRefusal::none;  // tells those from the system's own errors
    bool trusted = false;  // read: made by the running user, root or the folder's owner
    std::optional<FileState> state;  // the file as its open found it, where it looked
    // Where it was found, the folder held open: a file opened again later
    // (once its lock is had) is looked up there, not walked to anew.
    WritePlace place;
    bool ok() const { return static_cast<bool>(fd); }
};

struct WriteRequest {
    bool create = false;     // made when missing (0666, less the umask)
    bool exclusive = false;  // ... and only then
    bool truncate = false;   // emptied, once it may be written at all
};

// Opens `path` for reading and writing in place (the caller log, the
// board's day) under the link rule, without following a link at the last
// name once it is found. In a folder others may write, a file with other
// hard links is not written in place, nor, where strangers may write, one
// whose owner is not the running user, root or the folder's owner: nothing
// of it is changed. A file made here in a folder its group may write gets
// the folder's group, so that the other nodes of the group may use it.
BoardFile open_for_writing(const HostPath& path, const WriteRequest& request);

// Opens a board file (ZELK.DAT, ZELK.OLD, ZELK.DAY) read-only under the same
// link rule as the writes. Never waits on a FIFO, and keeps only a plain
// file (as open_dos_file); `trusted` says whether the file was made by the
// running user, root or the owner of the folder it was found in.
BoardFile open_board_file(const HostPath& path);

// Whether the file open at `fd`, found in the folder open at `folder_fd`,
// may be taken as the board's own (host::board_owns). False when either cannot
// be looked at.
bool made_by_trusted_user(int fd, int folder_fd);

// Gives the file at `from` the name `to`, as the day's log is kept under
// its day. Both folders are found under the link rule; a link at either
// name is moved or replaced as the link it is. With `MoveTarget::new_name` a
// file already under `to` is never replaced (EEXIST).
enum class MoveTarget { may_replace, new_name };
FileError move_board_file(const HostPath& from, const HostPath& to, MoveTarget target = MoveTarget::may_replace);

// Sets the file at `from`, held open as `held` (and locked by the caller),
// aside under the name `to`, as move_board_file does. A folder with the
// sticky bit refuses the rename of another user's file (EPERM); there a
// copy of ours takes the name `to`, whole and on the disk, and only then is
// the file at `from` emptied in place, so that the nodes of a group turn
// each other's logs. 0, or the reason; `copied` says which way it went.
struct AsideMove {
    int error = 0;
    bool copied = false;
};
AsideMove set_aside_board_file(int held, const HostPath& from, const HostPath& to,
                                MoveTarget target = MoveTarget::may_replace);

// Whether the folder of `path` has the sticky bit and keeps the file open
// as `fd` from us: another user's, in a folder neither ours nor root's run.
bool sticky_keeps_name(int fd, const HostPath& path);

// Whether the files open at `a` and `b` hold the same bytes (false when
// either cannot be read to its end).
bool same_contents(int a, int b);

struct ReplaceOptions {
    bool keep_times = false;  // the target's access and modification times stay
    bool to_disk = true;      // on the disk before the rename, the folder after it
    // A privileged run (root, an elevated administrator) may write any file;
    // when set, it too leaves alone a target that is read-only by its own
    // marks (no write permission bit at all, the read-only attribute).
    bool root_respects_read_only = false;
};

enum class ReplaceStart {
    ready,         // write through fd(), then commit()
    in_place,      // the folder refuses new files: the target itself, truncated
    not_writable,  // the target is no plain file, or may not be written
    refused_link,  // a link of another user in a shared folder
    failed,        // no folder, no room, ...; error() says why
};

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();  // abandons what was not committed

    // `allow_in_place`: a folder that refuses the temporary (EACCES, EPERM)
    // gets the target opened in place instead, as a DOS program would have.
    ReplaceStart begin(const HostPath& path, const ReplaceOptions& options, bool allow_in_place = false);
    int fd() const { return fd_.get(); }
    bool in_place() const { return in_place_; }
    int error() const { return error_; }
    // The opened folder of the target and its name there, once begun.
    int folder() const { return place_.dir.get(); }
    const std::string& name() const { return place_.name; }

    // The target as begin() found it, opened for reading (no link followed),
    // to copy from: `replaced` when the name is now another file's.
    struct OldFile {
        UniqueFd fd;
        int error = 0;
        bool replaced = false;
        std::int64_t size = 0;  // as it is now
    };
    OldFile open_old() const;

    // Mode, group and owner (where the system lets us), times, the disk,
    // the rename. False, with the target untouched, on any failure.
    bool commit();
    void abandon();

private:
    ReplaceStart begin_in_place();
    FileError carry_over_state();
    void reset();
    WritePlace place_;
    ReplaceOptions options_;
    FileState old_;
    FileState made_;  // the temporary as made
    UniqueFd fd_;
    bool in_place_ = false;
    int error_ = 0;
    std::string temporary_;
};

// What FileReplacement::begin() would meet, found without creating or
// changing anything: for a check that must leave every folder as it is.
// `ready` and `in_place` mean the file can be written; for the others
// `error` says why where the system gave a reason.
// Whose the file is once commit() has replaced a target found as `old` by
// the running user.
struct OwnerAfterReplace {
    bool owner_kept = false;  // else the running user's
    bool group_kept = false;  // else the running user's group (or the folder's)
};

struct ReplacePlan {
    ReplaceStart start = ReplaceStart::failed;
    int error = 0;
    std::string name;  // the last name, in the folder the walk ended in
    FileState old;     // the target as found (missing: it does not exist)
    FileState folder;
    OwnerAfterReplace owner_after;  // where `old` exists
};
ReplacePlan plan_replacement(const HostPath& path, const ReplaceOptions& options, bool allow_in_place = false);

// Whose the planned target is once replaced (its owner_after): asked of the
// host while the walk's folder was open.
inline OwnerAfterReplace owner_after_replace(const ReplacePlan& plan) { return plan.owner_after; }

// Whether open_for_writing(path, plus `create`) would succeed, found without
// opening or creating the file: error 0, or the reason it would meet, and
// the rule that said no.
struct WriteCheck {
    int error = 0;
    FileRefusal refusal = FileRefusal::none;
};
WriteCheck check_open_for_writing(const HostPath& path, bool create);

}  // namespace zelk
