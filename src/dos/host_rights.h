// The questions the rules for board files (file_replace.h) ask of the host
// about owners and rights, in their own words: each platform answers them
// from what it really keeps. POSIX from the owner, the group and the mode
// bits; Windows from the owner SID and the folder's access control list.
#pragma once
#include <string>

#include "dos/file_error.h"
#include "dos/file_state.h"

namespace zelk::host {

// Whether the run has rights above every file's own: root on POSIX, an
// elevated administrator's token on Windows.
bool privileged();

// A file or a folder as a rule meets it: as state_of or state_in found it,
// and the descriptor it is open at. A file only looked at by name has no
// descriptor (-1): then `name`, in the folder the rule is asked about.
struct Met {
    const FileState& state;
    int fd = -1;
    const std::string* name = nullptr;
};

// Whether users the run does not share the folder with may put names in it,
// and so plant links and files for the run to write through.
bool strangers_may_add(Met folder);

// Whether anyone but the folder's owner may add and remove names in it,
// those the folder is shared with included: where a file with other hard
// links is not the board's alone to change.
bool others_may_add(Met folder);

// Whether the file or link in `folder` counts as the board's own: anyone's
// in a folder strangers may not add to; else only the running user's, the
// system's (root; SYSTEM and the Administrators on Windows) and the folder
// owner's.
bool board_owns(Met folder, Met file);

// Whether the file was made by the running user itself.
bool made_by_me(Met file);

// Whether the folder lets the run make a new file in place of `file` (a
// temporary renamed over it) but would refuse that rename: POSIX's sticky
// bit, for another user's file in another user's folder.
bool refuses_rename_over(Met folder, Met file);

// A file of the running user's open at `fd`, in the folder open at
// `folder_fd` that its group may write, is given the folder's group where
// it has another (a folder without the set-group-id bit, or a file made by
// root): the other nodes of the group may then use it as the file's mode
// allows. Nothing happens where we do not belong to that group.
void join_folder_group(int fd, int folder_fd);

// Gives the new file open at `fd`, about to replace `old`, what the host
// lets the run carry over of the old one's owner and permissions.
FileError carry_rights(int fd, Met old);
// The same for the new file `made` as it stands (its state as last seen):
// what it has already is not given again.
FileError carry_rights(Met made, Met old);

// Whose a file replaced by the run is once replaced, `old` as found in
// `folder`: the old owner's (else the running user's), and in the old group
// (else the running user's or the folder's).
struct OwnerAfter {
    bool owner_kept = false;
    bool group_kept = false;
};
OwnerAfter owner_after(Met folder, Met old);

}  // namespace zelk::host
