// The caller who has just logged off, as GTUSER.BBS names them.
#pragma once

#include <string>

#include "run/file_failure.h"

namespace zelk {

class DosTextFile;

inline constexpr std::size_t caller_name_limit = 30;  // characters at most

// GTUSER.BBS in the BBS's folder `gt_dir`.
DosPath caller_file_path(const DosPath& gt_dir);

struct CallerName {
    bool opened = false;
    bool taken = false;    // opened and read as far as the name goes
    std::string name;      // taken: the first and last name
    FileFailure failure;   // not taken: why (not opened, or a read failed)
};

// The caller's first and last name from gt_dir's GTUSER.BBS. The file is
// left open until the program ends, as the BBS expects of its callers.
CallerName read_caller_name(const DosPath& gt_dir);

// The name as read_caller_name takes it from GTUSER.BBS, opened. A read
// that fails ends the name where it stopped: file.read_error() tells it.
std::string take_caller_name(DosTextFile& file);

}  // namespace zelk
