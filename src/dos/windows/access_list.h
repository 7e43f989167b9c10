// How the rules read a folder's access control list, apart from the system
// calls that fetch it, so that a table of lists can show the answers.
#pragma once
#include <cstdint>
#include <vector>

namespace zelk::host {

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
