// What the program needs to know of a file on the host, in a record of its
// own so that no header above the platform's files depends on the system's.
#pragma once
#include <cstdint>

namespace zelk {

enum class FileKind { missing, plain, folder, link, other };

struct FileTime {
    std::int64_t seconds = 0;  // since 1970
    long nanoseconds = 0;
};

struct FileState {
    FileKind kind = FileKind::missing;
    unsigned mode = 0;  // permission bits, with the set-id and sticky bits (07777)
    unsigned owner = 0;
    unsigned group = 0;
    unsigned long links = 0;
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileTime accessed;
    FileTime modified;

    bool exists() const { return kind != FileKind::missing; }
};

// The bits of `FileState::mode` the rules below look at.
namespace mode_bits {
inline constexpr unsigned set_user = 04000;
inline constexpr unsigned set_group = 02000;
inline constexpr unsigned sticky = 01000;
inline constexpr unsigned group_write = 020;
inline constexpr unsigned others_write = 02;
inline constexpr unsigned any_write = 0222;
inline constexpr unsigned all = 07777;
}  // namespace mode_bits

inline bool same_file(const FileState& a, const FileState& b) { return a.device == b.device && a.inode == b.inode; }

// A folder whose group or everyone may add and remove names in it.
inline bool others_may_write(const FileState& folder)
{
    return (folder.mode & (mode_bits::group_write | mode_bits::others_write)) != 0;
}

// A folder that users outside its group may add names to as well.
inline bool everyone_may_write(const FileState& folder) { return (folder.mode & mode_bits::others_write) != 0; }

// Whether users that `me` does not share the folder with may put names in
// it, and so plant links and files for `me` to write through. A folder that
// only its owner and its group may write is shared among the nodes of one
// group, each its own user: to its owner and to a member of its group the
// others' files are the board's own. Root shares a folder with nobody: a
// run as root would otherwise write, with root's rights, wherever a group
// member's link points. `in_folder_group`: `me` belongs to the folder's group.
inline bool strangers_may_write(const FileState& folder, unsigned me, bool in_folder_group)
{
    if (!others_may_write(folder))
        return false;
    if (everyone_may_write(folder) || me == 0)
        return true;
    return me != folder.owner && !in_folder_group;
}

}  // namespace zelk
