// Where the BBS lives: its directory (GTPATH), the optional LAN directory
// (the first "LR=" line of GT.CNF), and the caller's name (GTUSER.BBS).
#pragma once
#include <optional>
#include <string>

namespace zelk {

struct BbsEnvironment {
    std::string gt_dir;                   // upper case, ends in a separator
    std::optional<std::string> lan_path;  // upper case, ends in a backslash
};

// Process-wide: read once at the start from GTPATH and GT.CNF, and where
// every board file is looked for until the end.
BbsEnvironment& bbs_environment();

// The shared data files' directory: the LAN directory when set, else the BBS's.
inline const std::string& data_dir()
{
    const BbsEnvironment& env = bbs_environment();
    return env.lan_path ? *env.lan_path : env.gt_dir;
}

enum class GtEnvironmentStatus { found, gtpath_not_set, gt_cnf_unopened };

struct GtEnvironmentRead {
    GtEnvironmentStatus status = GtEnvironmentStatus::found;
    std::string cnf_path;  // GT.CNF in gt_dir, once GTPATH was found
    int error = 0;         // why GT.CNF could not be opened
};

// Fills gt_dir and lan_path as far as they can be found, and says what
// stopped it; shows nothing, so that each mode can tell it its own way.
GtEnvironmentRead find_gt_environment();

// Fills gt_dir and lan_path; ends the program with exit code 3 when GTPATH
// is not set or GT.CNF cannot be opened.
void read_gt_environment();

}  // namespace zelk
