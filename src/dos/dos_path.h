// DOS file names on the host file system.
//
// The program keeps its paths as a DOS program would (upper case, backslash
// separators, "F:\NET\" drives) and shows them that way; only at the moment a
// file is opened, created or deleted is the name mapped onto the host:
//   - "\" and "/" are both separators;
//   - each component that exists is found ignoring case, a new one is used as given;
//   - a drive "X:" is replaced by the directory in ZELK_DRIVE_X, and a drive
//     without such a setting maps to nothing, so that the open fails.
#pragma once
#include <string>
#include <string_view>

namespace zelk {

// The host path for a DOS path; empty when the path names an unmapped drive.
std::string host_path(std::string_view dos_path);

// True when a ZELK_DRIVE_X value can stand for a drive: a host folder from
// the root ("/srv/bbs/c"). A folder relative to wherever the BBS's batch
// happens to stand, or a DOS path, is not one.
bool drive_setting_ok(std::string_view value);

// True when c separates directories in a DOS or host path.
constexpr bool is_path_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace zelk
