// zelk --check's line on the file system of the data folder: the one thing
// about a folder shared by nodes on several machines that the folder's own
// files cannot tell.
#pragma once
#include <optional>
#include <string>

#include "dos/dos_path.h"
#include "dos/folder_file_system.h"
#include "run/board_check.h"

namespace zelk {

// The line for a data folder (a host path) on `file_system`.
CheckItem folder_file_system_item(const HostPath& folder, const FolderFileSystem& file_system);

// The line for the data folder on this machine; nullopt where the system
// does not say what holds it.
std::optional<CheckItem> data_folder_file_system(const HostPath& folder);

}  // namespace zelk
