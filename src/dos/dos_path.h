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
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

// A path as the settings and the BBS's files hold it ("F:\NET\ZELK.DAT").
struct DosPath {
    DosPath() = default;
    explicit DosPath(std::string path) : text(std::move(path)) {}
    bool empty() const { return text.empty(); }
    // The file `name` in this folder, which ends in a separator as the
    // board's folders do ("F:\NET\" and "ZELK.DAT").
    DosPath file(std::string_view name) const { return DosPath(text + std::string(name)); }
    bool operator==(const DosPath&) const = default;
    std::string text;
};

// A path as the host opens it ("/srv/bbs/f/net/zelk.dat"): the one a DOS
// path maps to, or a file of the host's own such as the program's.
struct HostPath {
    HostPath() = default;
    explicit HostPath(std::string path) : text(std::move(path)) {}
    bool empty() const { return text.empty(); }
    bool operator==(const HostPath&) const = default;
    std::string text;
};

// How long what a run has seen of a folder (its names, the folder a walk
// reached) is taken as it stands: a counted call is over in far less, while
// a session at the configuration screens, open for minutes, sees a folder
// as other programs change it.
inline constexpr std::chrono::milliseconds folder_memory_span{1000};

// Whether what was seen of a folder at `seen` may still be taken as it stands.
inline bool seen_lately(std::chrono::steady_clock::time_point seen)
{
    return std::chrono::steady_clock::now() - seen < folder_memory_span;
}

// The host path for a DOS path; empty when the path names an unmapped drive.
HostPath host_path(const DosPath& dos_path);

// The names of `folder` as the run read them moments ago to find a name
// ignoring case, while they may be taken as they stand (what a lookup
// would take); nullptr when they are not at hand.
const std::vector<std::string>* names_read_lately(const HostPath& folder);

// The folder of a host path, up to and with its last separator; empty for
// a name alone.
HostPath host_folder_of(const HostPath& path);

// True when a ZELK_DRIVE_X value can stand for a drive: a host folder from
// the root ("/srv/bbs/c"). A folder relative to wherever the BBS's batch
// happens to stand, or a DOS path, is not one.
bool drive_setting_ok(std::string_view value);
// Whether DOS drives are host folders named by the ZELK_DRIVE_X settings
// (a system without drives of its own) rather than the system's drives.
bool drive_table_in_use();

// A DOS path read from the board's settings (GTPATH, LR=) as the system
// writes it: where DOS paths are the system's own (no drive table), with
// the system's separator ('\' on Windows, where "C:/GT" is "C:\GT");
// elsewhere as given, as a '/' there begins a host path.
DosPath in_system_separators(DosPath path);
// A DOS path that begins with a backslash and is no network share the
// system opens by its name ("\NET\", not "\\SERVER\NET\"): relative to
// whatever drive is current.
bool relative_to_current_drive(const DosPath& path);

// True when c separates directories in a DOS or host path.
constexpr bool is_path_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace zelk
