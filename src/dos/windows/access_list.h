// How the rules read owner SIDs and a folder's access control list, apart
// from the system calls that fetch them, so that tables of cases can show
// the answers that a system keeping no such things (wine) cannot.
#pragma once
#include <cstdint>
#include <vector>

namespace zelk::host {

// A SID's bytes; empty where none could be read.
using Sid = std::vector<unsigned char>;

// Whom the run is: its token's user, and the owner its token gives what it
// makes (the user, or the Administrators for an elevated administrator).
struct RunAs {
    Sid user;
    Sid owner;
};

// Whether something owned by `owner` is the run's own.
bool owner_is_mine(const Sid& owner, const RunAs& run);
// Whether something owned by `owner`, in a folder owned by `folder_owner`,
// counts as the board's: the run's, the system's (SYSTEM, the
// Administrators) or the folder owner's.
bool owner_is_board(const Sid& owner, const Sid& folder_owner, const RunAs& run);

// One entry of a folder's list, as the question "may strangers put names
// here?" reads it.
struct AccessEntry {
    bool allows = false;        // an access-allowed entry; a denying one only narrows
    bool inherit_only = false;  // given to what is made in the folder, not to the folder
    std::uint32_t mask = 0;     // the rights it names
    bool board = false;         // for the folder's owner, SYSTEM, the Administrators or the running user
};

// The rights that let a holder add a name to a folder, or give itself that
// right: adding a file or a subfolder, writing, everything, and changing
// the list or the owner.
std::uint32_t adding_rights();

// Whether someone outside the board is granted a right to add names to a
// folder with the list `entries`; `has_list` false: the folder has no list
// at all, which lets everyone do everything. A denying entry is not weighed
// against the allowing ones: when in doubt the folder counts as shared.
bool strangers_granted_adding(bool has_list, const std::vector<AccessEntry>& entries);

}  // namespace zelk::host
