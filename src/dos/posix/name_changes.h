// Counted by the calls that make, rename or remove a name (posix_files.cpp),
// read by name_changes() (posix_folders.cpp): a folder's listing kept by the
// name lookup is read again once the run itself has changed a name.
#pragma once

namespace zelk::host {

void note_name_change();

}  // namespace zelk::host
