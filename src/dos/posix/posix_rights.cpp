// The rules' questions on POSIX: owners, groups and mode bits.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstddef>
#include <vector>

#include "dos/host_files.h"
#include "dos/host_rights.h"
#include "dos/posix/own_ids.h"

namespace zelk::host {
namespace {

namespace mode_bits {
constexpr unsigned set_user = 04000;
constexpr unsigned set_group = 02000;
constexpr unsigned sticky = 01000;
constexpr unsigned group_write = 020;
constexpr unsigned others_write = 02;
constexpr unsigned all = 07777;
}  // namespace mode_bits

// A missing file has no numbers: as a file of root's with no bits at all.
PosixOwnership of(const FileState& state) { return state.posix.value_or(PosixOwnership{}); }

unsigned me() { return own_ids().user; }

// The owner and group where the system lets us give the file away, else
// the group alone where we belong to it; else it stays as it was made.
void give_owner(int fd, unsigned owner, unsigned group)
{
    if (::fchown(fd, owner, group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        // Our own group then, as for any file we create.
    }
}

FileError set_mode(int fd, unsigned mode) { return {::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno}; }

bool in_my_groups(unsigned group)
{
    if (group == own_ids().group)
        return true;
    // As many as the user has: a user of many groups may be one of the
    // board's group through any of them.
    int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    count = ::getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    return false;
}

// A folder whose group or everyone may add and remove names in it.
bool group_or_others_write(const PosixOwnership& folder)
{
    return (folder.mode & (mode_bits::group_write | mode_bits::others_write)) != 0;
}

// A folder that only its owner and its group may write is shared among the
// nodes of one group, each its own user: to its owner and to a member of its
// group the others' files are the board's own. Root shares a folder with
// nobody: a run as root would otherwise write, with root's rights, wherever
// a group member's link points.
bool strangers_write(const PosixOwnership& folder)
{
    if (!group_or_others_write(folder))
        return false;
    unsigned user = me();
    if ((folder.mode & mode_bits::others_write) != 0 || user == 0)
        return true;
    return user != folder.owner && !in_my_groups(folder.group);
}

}  // namespace

bool privileged() { return me() == 0; }

bool strangers_may_add(Met folder) { return strangers_write(of(folder.state)); }

bool others_may_add(Met folder) { return group_or_others_write(of(folder.state)); }

bool board_owns(Met folder, Met file)
{
    // The kernel's protected-symlinks rule, for every folder that strangers
    // may write, and the same for the files written there.
    PosixOwnership dir = of(folder.state);
    if (!strangers_write(dir))
        return true;
    unsigned owner = of(file.state).owner;
    return owner == 0 || owner == me() || owner == dir.owner;
}

bool made_by_me(Met file) { return of(file.state).owner == me(); }

bool refuses_rename_over(Met folder, Met file)
{
    // Only the owners of the file or of the folder (and root) may rename
    // over a file in a folder with the sticky bit.
    PosixOwnership dir = of(folder.state);
    unsigned user = me();
    return file.state.exists() && (dir.mode & mode_bits::sticky) != 0 && user != 0 &&
           user != of(file.state).owner && user != dir.owner;
}

void join_folder_group(int fd, int folder_fd)
{
    StateResult file = state_of(fd);
    StateResult folder = state_of(folder_fd);
    if (!file.ok() || !folder.ok() || file.state.kind != FileKind::plain)
        return;
    PosixOwnership mine = of(file.state), dir = of(folder.state);
    if ((dir.mode & mode_bits::group_write) == 0 || mine.group == dir.group || mine.owner != me() ||
        !in_my_groups(dir.group))
        return;
    give_owner(fd, mine.owner, dir.group);
}

FileError carry_rights(int fd, Met old)
{
    // The owner where the system lets us give the file away; else the
    // file becomes the saving user's, in the old group where we may.
    PosixOwnership was = of(old.state);
    give_owner(fd, was.owner, was.group);
    unsigned mode = was.mode & mode_bits::all;
    if (StateResult now = state_of(fd); now.ok()) {
        // Never a set-id bit for someone the file did not belong to.
        PosixOwnership is = of(now.state);
        if (is.owner != was.owner)
            mode &= ~mode_bits::set_user;
        if (is.group != was.group)
            mode &= ~mode_bits::set_group;
    }
    return set_mode(fd, mode);
}

FileError carry_rights(Met made, Met old)
{
    PosixOwnership was = of(old.state);
    PosixOwnership is = of(made.state);
    if (!made.state.posix || is.owner != was.owner || is.group != was.group)
        return carry_rights(made.fd, old);
    // The same owner and group: no set-id bit is lost, none needs taking off.
    unsigned mode = was.mode & mode_bits::all;
    return is.mode == mode ? FileError{0} : set_mode(made.fd, mode);
}

OwnerAfter owner_after(Met, Met old)
{
    // As carry_rights gives them: the owner where the system lets us give
    // the file away, the group where we belong to it.
    OwnerAfter out;
    unsigned user = me();
    PosixOwnership was = of(old.state);
    out.owner_kept = user == 0 || user == was.owner;
    out.group_kept = user == 0 || in_my_groups(was.group);
    return out;
}

}  // namespace zelk::host
