#include "dos/file_replace.h"
#include "dos/system_error.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "dos/host_files.h"
#include "dos/host_locks.h"
#include "dos/host_rights.h"
#include "dos/host_system.h"

namespace zelk {
namespace {

constexpr int max_link_hops = 40;

std::deque<std::string> names_of(const std::string& path)
{
    std::deque<std::string> names;
    std::string current;
    for (char c : path) {
        if (host::is_separator(c)) {
            if (!current.empty())
                names.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        names.push_back(current);
    return names;
}

// The run's memory of the folders its walks have reached, by the path that
// named them ("/srv/bbs/c/" for "/srv/bbs/c/ZELK.DAT"): every board file
// of one folder is opened from the folder walked to once, not from the root
// again. Each held folder is the one the link rule let the walk reach then,
// kept for folder_memory_span; a few folders at most are held at once.
struct WalkedFolder {
    SharedFd fd;
    std::chrono::steady_clock::time_point reached;
    std::optional<FileState> state;  // as it was then, for the rules asked of the folder
};
constexpr std::size_t most_walked_folders = 16;

std::map<std::string, WalkedFolder>& walked_folders()
{
    static std::map<std::string, WalkedFolder> folders;
    return folders;
}

// The folder a walk reached at `folder` lately, as it was then, or none.
const WalkedFolder* remembered_folder(const std::string& folder)
{
    auto known = folder.empty() ? walked_folders().end() : walked_folders().find(folder);
    if (known == walked_folders().end())
        return nullptr;
    if (!seen_lately(known->second.reached)) {
        walked_folders().erase(known);
        return nullptr;
    }
    return &known->second;
}

// Whether a folder the one-step open did not give may still be reached a
// name at a time: a link on the way (ELOOP), a system without the call or
// a filter that refuses it.
bool walk_may_do_better(int error)
{
    return error == ELOOP || error == ENOSYS || error == EINVAL || error == EPERM || error == E2BIG || error == EAGAIN;
}

// The walk of a path one name at a time, from the root or the current
// folder, each folder held open so that a name swapped behind the walk's
// back is never followed. A link is followed only under the link rule, and
// its target's names take the place of the link's.
class PlaceWalk {
public:
    // `look_at_last`: the last name is looked at, and a link there followed
    // under the rule; else it is left to an open that follows no link.
    PlaceWalk(const HostPath& path, bool look_at_last) : path_(path.text), look_at_last_(look_at_last) {}
    WritePlace walk();

private:
    enum class Next { go_on, stop };
    Next step();
    Next follow(const host::Entry& link);
    Next stop_with(int error)
    {
        place_.dir.reset();
        place_.error = error;
        return Next::stop;
    }
    Next found(std::string name)
    {
        place_.links_followed = hops_ > 0;
        place_.dir = std::move(dir_);
        place_.folder_state = dir_state_;
        place_.name = std::move(name);
        return Next::stop;
    }
    void go_to(SharedFd dir, std::optional<FileState> state = std::nullopt)
    {
        dir_ = std::move(dir);
        dir_state_ = state;
    }
    void go_to(UniqueFd dir, std::optional<FileState> state = std::nullopt) { go_to(SharedFd(std::move(dir)), state); }

    void remember_folder();

    const std::string& path_;
    bool look_at_last_;
    std::string folder_;  // the path up to the last name; "" when it ends in a separator
    std::deque<std::string> names_;
    SharedFd dir_;
    std::optional<FileState> dir_state_;  // the folder at dir_, where known
    int hops_ = 0;
    WritePlace place_;
};

WritePlace PlaceWalk::walk()
{
    if (path_.empty()) {
        stop_with(ENOENT);
        return std::move(place_);
    }
    std::size_t root_length = host::root_length(path_);
    names_ = names_of(path_.substr(root_length));
    if (!names_.empty() && !host::is_separator(path_.back()))
        folder_ = path_.substr(0, path_.size() - names_.back().size());
    if (const WalkedFolder* known = remembered_folder(folder_)) {
        names_.erase(names_.begin(), names_.end() - 1);
        go_to(known->fd, known->state);
    } else {
        // A folder no link leads to is reached at once, as the walk would reach it.
        OpenResult start;
        if (!folder_.empty() && names_.size() > 1)
            start = host::open_folder_without_links(HostPath(folder_));
        if (start.ok()) {
            names_.erase(names_.begin(), names_.end() - 1);
        } else if (start.error != 0 && !walk_may_do_better(start.error)) {
            // The folder itself failed (missing, refused, the disk): a walk
            // from the root would only meet it again, or, for a passing
            // error, hide what the system said.
            stop_with(start.error);
            return std::move(place_);
        } else {
            start = host::open_root(HostPath(path_.substr(0, root_length)));
            if (!start.ok()) {
                stop_with(start.error);
                return std::move(place_);
            }
        }
        go_to(std::move(start.fd));
    }
    while (!names_.empty()) {
        // Links are expanded in front of the last name: the first time it
        // is all that is left, the walk stands in the path's folder.
        if (names_.size() == 1)
            remember_folder();
        if (step() == Next::stop)
            return std::move(place_);
    }
    stop_with(EISDIR);  // the path names a folder
    return std::move(place_);
}

void PlaceWalk::remember_folder()
{
    if (folder_.empty() || walked_folders().count(folder_) != 0)
        return;
    // The memory's own descriptor, which the later walks share; where a
    // descriptor cannot be had twice (Windows) nothing is remembered.
    OpenResult kept = host::duplicate(dir_.get());
    if (!kept.ok())
        return;
    // Looked at once here, the folder is not looked at again by every rule
    // asked of it while it is remembered.
    if (!dir_state_)
        if (StateResult st = host::state_of(dir_.get()); st.ok())
            dir_state_ = st.state;
    if (walked_folders().size() >= most_walked_folders)
        walked_folders().clear();
    walked_folders()[folder_] = WalkedFolder{SharedFd(std::move(kept.fd)), std::chrono::steady_clock::now(), dir_state_};
}

PlaceWalk::Next PlaceWalk::step()
{
    std::string name = std::move(names_.front());
    names_.pop_front();
    bool last = names_.empty();
    if (name == ".")
        return last ? stop_with(EISDIR) : Next::go_on;
    if (last && name != "..") {
        // An open that follows no link says ELOOP for one by itself.
        if (!look_at_last_)
            return found(std::move(name));
        // Only a link needs to be held open to be read.
        StateResult at = host::entry_state_in(dir_.get(), name);
        if (!at.ok()) {
            if (at.error != ENOENT)
                return stop_with(at.error);
            place_.name_state = FileState{};  // a file about to be made
            return found(std::move(name));
        }
        if (at.state.kind != FileKind::link) {
            place_.name_state = at.state;
            return found(std::move(name));
        }
    }
    host::Entry entry = host::open_entry(dir_.get(), name);
    if (!entry.fd) {
        if (entry.error == ENOENT && last && name != "..")
            return found(std::move(name));  // a file about to be made
        return stop_with(entry.error);
    }
    if (entry.state.kind == FileKind::link)
        return follow(entry);
    if (last)
        return name == ".." ? stop_with(EISDIR) : found(std::move(name));
    if (entry.state.kind != FileKind::folder)
        return stop_with(ENOTDIR);
    go_to(std::move(entry.fd), entry.state);
    return Next::go_on;
}

PlaceWalk::Next PlaceWalk::follow(const host::Entry& link)
{
    if (++hops_ > max_link_hops)
        return stop_with(ELOOP);
    StateResult folder = dir_state_ ? StateResult{*dir_state_, 0} : host::state_of(dir_.get());
    if (!folder.ok() || !host::board_owns({folder.state, dir_.get()}, {link.state, link.fd.get()})) {
        place_.refused_link = true;
        return stop_with(ELOOP);
    }
    host::LinkText target = host::read_link(link.fd.get());
    if (target.error != 0 || target.text.empty())
        return stop_with(target.error != 0 ? target.error : ENOENT);
    std::size_t root_length = host::root_length(target.text);
    std::deque<std::string> more = names_of(target.text.substr(root_length));
    names_.insert(names_.begin(), more.begin(), more.end());
    if (root_length > 0) {
        OpenResult root = host::open_root(HostPath(target.text.substr(0, root_length)));
        if (!root.ok())
            return stop_with(root.error);
        go_to(std::move(root.fd));
    }
    if (names_.empty())
        return stop_with(EISDIR);  // a link to "/"
    return Next::go_on;
}

// The name of a temporary of ours: ".ZELK" and eight hexadecimal digits, ".TMP".
bool temporary_name(const char* name)
{
    if (std::strlen(name) != 17 || std::strncmp(name, ".ZELK", 5) != 0 || std::strcmp(name + 13, ".TMP") != 0)
        return false;
    for (int i = 5; i < 13; ++i)
        if (!std::strchr("0123456789ABCDEF", name[i]))
            return false;
    return true;
}

host::OpenRequest looking_only()
{
    host::OpenRequest request;
    request.plain_only = false;
    return request;
}

// A temporary left by a killed run: nobody holds it (its writer holds a
// write lock while it writes, a read lock from the moment it has closed its
// writing descriptor until the rename). On a file system without such locks
// only one untouched for an hour counts as left behind.
void remove_if_left_behind(int dir, const char* name, bool shared, std::time_t now)
{
    OpenResult opened = host::open_in(dir, name, looking_only());
    if (!opened.ok())
        return;
    StateResult st = host::state_of(opened.fd.get());
    // In a shared folder only our own: the name is no proof of origin.
    bool candidate = st.ok() && st.state.kind == FileKind::plain &&
                     (!shared || host::made_by_me({st.state, opened.fd.get()}));
    if (!candidate)
        return;
    host::LockTry held = host::anyone_holds(opened.fd.get());
    bool dead = held == host::LockTry::locked ||
                (held == host::LockTry::unsupported && now - st.state.modified.seconds > 3600);
    if (!dead)
        return;
    StateResult named = host::state_in(dir, name);
    if (named.ok() && same_file(st.state, named.state))
        static_cast<void>(host::remove_in(dir, name));
}

// `names`: the folder's names as read moments ago, else it is read now.
void remove_stale_temporaries(int dir, const StateResult& folder, const std::vector<std::string>* names)
{
    bool shared = !folder.ok() || host::strangers_may_add({folder.state, dir});
    std::time_t now = std::time(nullptr);
    auto each = [&](const char* name) {
        if (temporary_name(name))
            remove_if_left_behind(dir, name, shared, now);
    };
    if (names) {
        // Copied: a removal changes what the run knows of the folder.
        std::vector<std::string> left;
        for (const std::string& name : *names)
            if (temporary_name(name.c_str()))
                left.push_back(name);
        for (const std::string& name : left)
            each(name.c_str());
        return;
    }
    // A folder that cannot be listed leaves nothing to clean.
    static_cast<void>(host::for_each_name(dir, each));
}

// Once per folder and run: the folders already cleared.
void remove_stale_once(int dir, const StateResult& folder, const std::vector<std::string>* names)
{
    static std::set<std::pair<std::uint64_t, std::uint64_t>> done;
    if (!folder.ok() || !done.insert({folder.state.device, folder.state.inode}).second)
        return;
    remove_stale_temporaries(dir, folder, names);
}

// A new name in `dir` that nobody else uses, created, locked, and still
// under that name once locked (a cleaner may have taken it for dead before).
struct Temporary {
    OpenResult opened;
    std::string name;
    FileState made{};  // as made, before anything was written
};
Temporary create_temporary(int dir)
{
    static unsigned counter = 0;
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1000000000;
    unsigned long seed = static_cast<unsigned long>(nanoseconds) ^ (static_cast<unsigned long>(host::process_id()) << 16);
    host::OpenRequest request;
    request.access = host::Access::read_write;  // readable too, for the read lock before the rename
    request.create = true;
    request.exclusive = true;
    request.plain_only = false;
    request.nonblocking_open = false;
    request.looked_up_name = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long value = seed + 7919ul * ++counter;
        char tag[32];
        std::snprintf(tag, sizeof tag, ".ZELK%08lX.TMP", value & 0xFFFFFFFFul);
        OpenResult opened = host::open_in(dir, tag, request);
        if (!opened.ok()) {
            if (opened.error == EEXIST)
                continue;
            return {std::move(opened), {}};
        }
        host::LockTry locked = host::lock_open_file(opened.fd.get(), true);
        if (locked == host::LockTry::failed) {
            // A folder that fails its locks now would fail the next name too.
            int error = errno != 0 ? errno : EIO;
            opened.fd.reset();
            static_cast<void>(host::remove_in(dir, tag));
            return {{UniqueFd(), error}, {}};
        }
        if (locked == host::LockTry::held)
            continue;
        StateResult mine = host::state_of(opened.fd.get());
        StateResult named = host::state_in(dir, tag);
        if (mine.ok() && named.ok() && same_file(mine.state, named.state))
            return {std::move(opened), tag, mine.state};
    }
    return {{UniqueFd(), EEXIST}, {}};
}

// Whether the file open at `fd` in the folder `dir` may be written in place,
// each as found.
FileRefusal in_place_refusal(int fd, const StateResult& file, int dir, const StateResult& folder)
{
    if (!file.ok() || !folder.ok() || !host::others_may_add({folder.state, dir}))
        return FileRefusal::none;
    // Another name of the file, elsewhere, is someone else's to keep: a
    // group's member may link into the folder a file of its own that the
    // others must not change.
    if (file.state.kind == FileKind::plain && file.state.links > 1)
        return FileRefusal::hard_links;
    if (!host::board_owns({folder.state, dir}, {file.state, fd}))
        return FileRefusal::foreign_owner;
    return FileRefusal::none;
}

FileRefusal in_place_refusal(int fd, int dir) { return in_place_refusal(fd, host::state_of(fd), dir, host::state_of(dir)); }

int refusal_errno(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::none:
        break;
    case FileRefusal::foreign_link:
        return ELOOP;
    case FileRefusal::hard_links:
        return EMLINK;
    case FileRefusal::foreign_owner:
        return EPERM;
    }
    return 0;
}

FileRefusal walk_refusal(const WritePlace& place)
{
    return place.refused_link ? FileRefusal::foreign_link : FileRefusal::none;
}

// The place's folder as the walk saw it, else as it is now.
StateResult folder_state(const WritePlace& place)
{
    return place.folder_state ? StateResult{*place.folder_state, 0} : host::state_of(place.dir.get());
}

// The place of a file about to be opened with no link followed at its last
// name: a link there (ELOOP) is met by walking again with the link rule.
WritePlace find_open_place(const HostPath& path) { return PlaceWalk(path, false).walk(); }

}  // namespace

WritePlace find_write_place(const HostPath& path) { return PlaceWalk(path, true).walk(); }

void forget_walked_folders() { walked_folders().clear(); }

const char* file_refusal_text(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::none:
        break;
    case FileRefusal::foreign_link:
        return "not following a link of another user in a folder others may write";
    case FileRefusal::hard_links:
        return "not written in place: it has other hard links, in a folder others may write";
    case FileRefusal::foreign_owner:
        return "not written in place: it belongs to another user, in a folder others may write";
    }
    return "";
}

namespace {

bool made_by_trusted_user(int fd, const StateResult& file, int folder_fd, const StateResult& folder)
{
    return file.ok() && folder.ok() && host::board_owns({folder.state, folder_fd}, {file.state, fd});
}

}  // namespace

bool made_by_trusted_user(int fd, int folder_fd)
{
    return made_by_trusted_user(fd, host::state_of(fd), folder_fd, host::state_of(folder_fd));
}

BoardFile open_for_writing(const HostPath& path, const WriteRequest& request)
{
    BoardFile out;
    host::OpenRequest open;
    open.access = host::Access::read_write;
    open.create = request.create;
    open.exclusive = request.exclusive;
    // A FIFO or a device where a file is to be written is told as EINVAL
    // ("Invalid argument" in the batch's diagnostics), one only read as ENXIO.
    open.not_plain = EINVAL;
    // A link at the name of a file to be made exclusively is met as EEXIST,
    // not ELOOP: that walk looks at the name first.
    WritePlace place = request.exclusive ? find_write_place(path) : find_open_place(path);
    OpenResult opened;
    for (bool looked = request.exclusive;; looked = true) {
        if (!place.ok()) {
            out.refusal = walk_refusal(place);
            out.error = place.error;
            return out;
        }
        opened = host::open_in(place.dir.get(), place.name, open);
        if (opened.ok() || looked || opened.error != ELOOP)
            break;
        place = find_write_place(path);
    }
    if (!opened.ok()) {
        out.error = opened.error;
        return out;
    }
    StateResult file = host::state_of_opened(opened);
    StateResult folder = folder_state(place);
    // Emptied only once the file may be written at all.
    out.refusal = in_place_refusal(opened.fd.get(), file, place.dir.get(), folder);
    if (out.refusal == FileRefusal::none && request.create)
        host::join_folder_group(opened.fd.get(), place.dir.get());
    int error = refusal_errno(out.refusal);
    if (error == 0 && request.truncate)
        error = host::cut_file_to(opened.fd.get(), 0).error;
    if (error != 0) {
        out.error = error;
        return out;
    }
    // Joining the folder's group or emptying the file changed what the open saw.
    if (!request.create && !request.truncate)
        out.state = opened.state;
    out.fd = std::move(opened.fd);
    out.place = std::move(place);
    return out;
}

BoardFile open_board_file(const HostPath& path)
{
    BoardFile out;
    WritePlace place = find_open_place(path);
    OpenResult opened;
    for (bool looked = false;; looked = true) {
        if (!place.ok()) {
            out.refusal = walk_refusal(place);
            out.error = place.error;
            return out;
        }
        opened = host::open_in(place.dir.get(), place.name, host::OpenRequest{});
        if (opened.ok() || looked || opened.error != ELOOP)
            break;
        place = find_write_place(path);
    }
    if (!opened.ok()) {
        // A link put there since the walk is not followed either.
        if (opened.error == ELOOP)
            out.refusal = FileRefusal::foreign_link;
        out.error = opened.error;
        return out;
    }
    out.trusted = made_by_trusted_user(opened.fd.get(), host::state_of_opened(opened), place.dir.get(),
                                       folder_state(place));
    out.state = opened.state;
    out.fd = std::move(opened.fd);
    out.place = std::move(place);
    return out;
}

FileError move_board_file(const HostPath& from, const HostPath& to, MoveTarget target_kind)
{
    WritePlace source = find_write_place(from);
    WritePlace target = find_write_place(to);
    for (const WritePlace* place : {&source, &target})
        if (!place->ok())
            return {place->error};
    if (target_kind == MoveTarget::new_name)
        return host::rename_in_new(source.dir.get(), source.name, target.dir.get(), target.name);
    return host::rename_in(source.dir.get(), source.name, target.dir.get(), target.name);
}

namespace {

constexpr std::size_t copy_block = 1 << 16;

// The bytes of `from` into the file being written at `to`.
FileError copy_whole(int from, int to)
{
    std::unique_ptr<char[]> block(new (std::nothrow) char[copy_block]);
    if (!block)
        return {ENOMEM};
    for (std::int64_t offset = 0;;) {
        ReadResult read = host::read_at(from, block.get(), copy_block, offset);
        if (read.error != 0)
            return {read.error};
        if (FileError written = host::write_all(to, block.get(), read.count); !written.ok())
            return written;
        offset += static_cast<std::int64_t>(read.count);
        if (read.count < copy_block)
            return {};
    }
}

}  // namespace

AsideMove set_aside_board_file(int held, const HostPath& from, const HostPath& to, MoveTarget target)
{
    AsideMove out;
    out.error = move_board_file(from, to, target).error;
    if (out.error != EPERM || !sticky_keeps_name(held, from))
        return out;
    // A name that must be new is looked at first; the callers take turns
    // under a lock of their own.
    if (target == MoveTarget::new_name && host::name_exists(to)) {
        out.error = EEXIST;
        return out;
    }
    FileReplacement copy;
    if (copy.begin(to, ReplaceOptions{}) != ReplaceStart::ready)
        return out;  // told as the rename's refusal
    if (int error = copy_whole(held, copy.fd()).error; error != 0) {
        out.error = error;
        return out;
    }
    if (!copy.commit()) {
        out.error = copy.error();
        return out;
    }
    out.copied = true;
    out.error = host::cut_file_to(held, 0).error;
    if (out.error == 0)
        out.error = host::sync_file(held, host::Sync::all).error;
    return out;
}

bool sticky_keeps_name(int fd, const HostPath& path)
{
    WritePlace place = find_write_place(path);
    StateResult file = host::state_of(fd);
    StateResult folder = place.ok() ? host::state_of(place.dir.get()) : StateResult{{}, ENOENT};
    return file.ok() && folder.ok() && host::refuses_rename_over({folder.state, place.dir.get()}, {file.state, fd});
}

bool same_contents(int a, int b)
{
    std::unique_ptr<char[]> one(new (std::nothrow) char[copy_block]);
    std::unique_ptr<char[]> two(new (std::nothrow) char[copy_block]);
    if (!one || !two)
        return false;
    for (std::int64_t offset = 0;;) {
        ReadResult first = host::read_at(a, one.get(), copy_block, offset);
        ReadResult second = host::read_at(b, two.get(), copy_block, offset);
        if (first.error != 0 || second.error != 0 || first.count != second.count ||
            std::memcmp(one.get(), two.get(), first.count) != 0)
            return false;
        if (first.count < copy_block)
            return true;
        offset += static_cast<std::int64_t>(first.count);
    }
}

namespace {

// The target found by the walk (missing: it does not exist), and whether
// it may be replaced at all; `ready` when nothing stands in the way before
// the temporary is made.
struct Target {
    ReplaceStart start = ReplaceStart::ready;
    FileState old;
};
Target examine_target(const WritePlace& place, const ReplaceOptions& options)
{
    StateResult found = place.name_state ? StateResult{*place.name_state, place.name_state->exists() ? 0 : ENOENT}
                                         : host::state_in(place.dir.get(), place.name);
    if (!found.ok())
        return {};
    const FileState& old = found.state;
    // A link swapped in since the walk is not followed.
    if (old.kind == FileKind::link)
        return {ReplaceStart::refused_link, old};
    if (old.kind != FileKind::plain)
        return {ReplaceStart::not_writable, old};
    bool writable =
        options.root_respects_read_only && host::privileged()
            ? !old.read_only
            : host::access_error_in(place.dir.get(), place.name, host::Permission::write_as_real_user).ok();
    return {writable ? ReplaceStart::ready : ReplaceStart::not_writable, old};
}

// A read-only descriptor of the temporary `name` that `writing` was opened
// as, holding a read lock in place of the writer's lock.
OpenResult hold_for_reading(int dir, const std::string& name, int writing, const FileState& made)
{
    OpenResult opened = host::open_in(dir, name, looking_only());
    if (!opened.ok())
        return opened;
    StateResult seen = host::state_of_opened(opened);
    if (!seen.ok() || !same_file(made, seen.state))
        return {UniqueFd(), ESTALE};  // the name is no longer our temporary
    // Two open files of one process conflict as two processes do: the
    // writer's lock becomes a read lock first, which the new one can share.
    // Where the file system has no such locks there is none to hand over.
    if (host::lock_open_file(writing, false) == host::LockTry::locked)
        host::lock_open_file(opened.fd.get(), false);
    return opened;
}

}  // namespace

FileReplacement::~FileReplacement() { abandon(); }

ReplaceStart FileReplacement::begin(const HostPath& path, const ReplaceOptions& options, bool allow_in_place)
{
    abandon();
    options_ = options;
    place_ = find_write_place(path);
    if (!place_.ok()) {
        error_ = place_.error;
        return place_.refused_link ? ReplaceStart::refused_link : ReplaceStart::failed;
    }
    Target target = examine_target(place_, options);
    old_ = target.old;
    if (target.start != ReplaceStart::ready)
        return target.start;
    StateResult folder = folder_state(place_);
    if (folder.ok() && host::refuses_rename_over({folder.state, place_.dir.get()}, {old_, -1, &place_.name})) {
        error_ = EPERM;
        return allow_in_place ? begin_in_place() : ReplaceStart::failed;
    }

    // The names a lookup of the folder read lately serve where the walk
    // followed no link, so that they are that folder's.
    remove_stale_once(place_.dir.get(), folder, place_.links_followed ? nullptr : names_read_lately(host_folder_of(path)));
    Temporary temporary = create_temporary(place_.dir.get());
    if (temporary.opened.ok()) {
        fd_ = std::move(temporary.opened.fd);
        temporary_ = std::move(temporary.name);
        made_ = temporary.made;
        return ReplaceStart::ready;
    }
    error_ = temporary.opened.error;
    // Only a folder that refuses us new files gets the file written in
    // place; a full disk (no inode left) must not cost the old contents.
    if (!allow_in_place || (error_ != EACCES && error_ != EPERM))
        return ReplaceStart::failed;
    return begin_in_place();
}

ReplaceStart FileReplacement::begin_in_place()
{
    host::OpenRequest request;
    request.access = host::Access::write;
    request.create = true;
    OpenResult opened = host::open_in(place_.dir.get(), place_.name, request);
    if (!opened.ok()) {
        error_ = opened.error;
        return ReplaceStart::failed;
    }
    if (in_place_refusal(opened.fd.get(), place_.dir.get()) != FileRefusal::none)
        return ReplaceStart::not_writable;
    if (int error = host::cut_file_to(opened.fd.get(), 0).error; error != 0) {
        error_ = error;
        return ReplaceStart::failed;
    }
    fd_ = std::move(opened.fd);
    in_place_ = true;
    return ReplaceStart::in_place;
}

FileReplacement::OldFile FileReplacement::open_old() const
{
    OldFile out;
    OpenResult opened = host::open_in(place_.dir.get(), place_.name, looking_only());
    if (!opened.ok()) {
        out.error = opened.error;
        return out;
    }
    StateResult now = host::state_of(opened.fd.get());
    out.replaced = !now.ok() || !same_file(now.state, old_);
    if (!out.replaced) {
        out.fd = std::move(opened.fd);
        out.size = now.state.size;
    }
    return out;
}

FileError FileReplacement::carry_over_state()
{
    if (!old_.exists()) {
        host::join_folder_group(fd_.get(), place_.dir.get());
        return {0};
    }
    FileError carried = host::carry_rights({made_, fd_.get()}, {old_, -1, &place_.name});
    if (options_.keep_times) {
        FileError times = host::set_times(fd_.get(), old_.accessed, old_.modified);
        if (carried.ok())
            carried = times;
    }
    return carried;
}

bool FileReplacement::commit()
{
    if (!fd_)
        return false;
    if (in_place_) {
        bool ok = fd_.close().ok();
        reset();
        return ok;
    }
    // Each step after a failed one that must still be taken is; the first
    // failure is the one told.
    auto note = [this](int error) {
        if (error_ == 0)
            error_ = error;
    };
    note(carry_over_state().error);
    // The new file takes the target's name only once nothing has it open
    // for writing: a program started from that name in the moment after
    // the rename would otherwise meet "Text file busy". A read-only
    // descriptor keeps the temporary held (a read lock, taken over from the
    // writer's lock without a gap) and flushes it.
    OpenResult held;
    if (error_ == 0) {
        held = hold_for_reading(place_.dir.get(), temporary_, fd_.get(), made_);
        note(held.error);
    }
    // Some file systems report a full disk only when a file is closed.
    note(fd_.close().error);
    if (error_ == 0 && options_.to_disk)
        note(host::sync_file(held.fd.get(), host::Sync::all).error);
    if (error_ == 0)
        note(host::rename_in(place_.dir.get(), temporary_, place_.dir.get(), place_.name).error);
    bool ok = error_ == 0;
    if (!ok)
        static_cast<void>(host::remove_in(place_.dir.get(), temporary_));
    held.fd.reset();
    if (ok && options_.to_disk)
        host::sync_folder(place_.dir.get());
    int error = error_;
    reset();
    error_ = error;
    return ok;
}

void FileReplacement::abandon()
{
    if (fd_ && !in_place_)
        static_cast<void>(host::remove_in(place_.dir.get(), temporary_));
    reset();
}

void FileReplacement::reset()
{
    fd_.reset();
    in_place_ = false;
    error_ = 0;
    temporary_.clear();
    made_ = FileState();
    place_ = WritePlace();
}

ReplacePlan plan_replacement(const HostPath& path, const ReplaceOptions& options, bool allow_in_place)
{
    ReplacePlan plan;
    WritePlace place = find_write_place(path);
    if (!place.ok()) {
        plan.error = place.error;
        plan.start = place.refused_link ? ReplaceStart::refused_link : ReplaceStart::failed;
        return plan;
    }
    plan.name = place.name;
    plan.folder = host::state_of(place.dir.get()).state;
    Target target = examine_target(place, options);
    plan.start = target.start;
    plan.old = target.old;
    if (plan.old.exists()) {
        host::OwnerAfter after = host::owner_after({plan.folder, place.dir.get()}, {plan.old, -1, &place.name});
        plan.owner_after = {after.owner_kept, after.group_kept};
    }
    if (plan.start != ReplaceStart::ready)
        return plan;
    // The temporary is made in the folder and renamed over the target: the
    // folder must take new names, and in a folder with the sticky bit only
    // the owners of the file or the folder may replace the file.
    bool sticky_refuses = host::refuses_rename_over({plan.folder, place.dir.get()}, {plan.old, -1, &place.name});
    int error = host::access_error_in(place.dir.get(), ".", host::Permission::add_names).error;
    if (error == 0 && sticky_refuses)
        error = EPERM;
    if (error == 0)
        return plan;
    plan.error = error;
    // A folder that refuses new files, or a sticky folder that would refuse
    // the rename, gets an existing target written in place.
    bool refused = error == EACCES || error == EPERM;
    plan.start = allow_in_place && refused && plan.old.exists() ? ReplaceStart::in_place : ReplaceStart::failed;
    return plan;
}

namespace {

// What open_for_writing would meet at an existing file.
WriteCheck check_existing(const WritePlace& place, const FileState& file)
{
    if (file.kind == FileKind::link)
        return {ELOOP, FileRefusal::foreign_link};
    if (file.kind == FileKind::folder)
        return {EISDIR, FileRefusal::none};
    if (file.kind != FileKind::plain)
        return {EINVAL, FileRefusal::none};
    StateResult folder = host::state_of(place.dir.get());
    if (folder.ok() && host::others_may_add({folder.state, place.dir.get()})) {
        FileRefusal refusal = FileRefusal::none;
        if (file.links > 1)
            refusal = FileRefusal::hard_links;
        else if (!host::board_owns({folder.state, place.dir.get()}, {file, -1, &place.name}))
            refusal = FileRefusal::foreign_owner;
        if (refusal != FileRefusal::none)
            return {refusal_errno(refusal), refusal};
    }
    return {host::access_error_in(place.dir.get(), place.name, host::Permission::read_and_write).error,
            FileRefusal::none};
}

}  // namespace

WriteCheck check_open_for_writing(const HostPath& path, bool create)
{
    WritePlace place = find_write_place(path);
    if (!place.ok())
        return {place.error, walk_refusal(place)};
    StateResult found = host::state_in(place.dir.get(), place.name);
    if (found.ok())
        return check_existing(place, found.state);
    if (found.error != ENOENT)
        return {found.error, FileRefusal::none};
    if (!create)
        return {ENOENT, FileRefusal::none};
    return {host::access_error_in(place.dir.get(), ".", host::Permission::add_names).error, FileRefusal::none};
}

}  // namespace zelk
