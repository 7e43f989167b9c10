// Where the BBS lives: its directory (GTPATH) and the optional LAN directory
// (the first "LR=" line of GT.CNF).
#pragma once
#include <optional>
#include <string>

#include "dos/dos_path.h"

namespace zelk {

struct BbsEnvironment {
    DosPath gt_dir;                   // upper case, ends in a separator
    std::optional<DosPath> lan_path;  // upper case, ends in a backslash
};

// The shared data files' directory: the LAN directory when set, else the BBS's.
inline const DosPath& data_dir_of(const BbsEnvironment& env) { return env.lan_path ? *env.lan_path : env.gt_dir; }

// Process-wide: set once at the start by the entry, and where the
// change of day looks for the board's files until the end.
BbsEnvironment& bbs_environment();
inline const DosPath& data_dir() { return data_dir_of(bbs_environment()); }

enum class GtEnvironmentStatus {
    found,
    gtpath_not_set,
    gt_cnf_unopened,
    // GT.CNF opened but a read failed before its LR= line or its end: the
    // LAN folder cannot be told, so no data folder is either.
    gt_cnf_unreadable,
};

struct GtEnvironmentRead {
    GtEnvironmentStatus status = GtEnvironmentStatus::found;
    BbsEnvironment environment;  // as far as it was found
    DosPath cnf_path;  // GT.CNF in gt_dir, once GTPATH was found
    int error = 0;         // why GT.CNF could not be opened or read
};

// The BBS's folder and LAN folder as far as they can be found, and what
// stopped it; shows nothing, so that each mode can tell it its own way.
GtEnvironmentRead find_gt_environment();

// For the modes that print plain lines (--list, --accept-date): what stopped
// the environment from being found, held as one line for standard error,
// and the exit code that goes with it (3 for GTPATH or GT.CNF missing, 1 for
// GT.CNF unreadable); nullopt when it was found.
std::optional<int> tell_gt_environment_problem(const GtEnvironmentRead& found);
// The same for the daily run and the screens, which show it on the console
// as well.
std::optional<int> show_gt_environment_problem(const GtEnvironmentRead& found);


}  // namespace zelk
