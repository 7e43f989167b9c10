// Portable: built into the Windows test program too (tests/windows.cmake).
// The BBS's environment taken as the entry takes it, for the tests of its
// reading: the exit code it would end with, or -1 when it was found (and is
// kept as bbs_environment()).
#pragma once
#include <optional>
#include <utility>

#include "run/bbs_environment.h"

namespace zelk::test {

inline int take_gt_environment()
{
    GtEnvironmentRead found = find_gt_environment();
    if (std::optional<int> code = show_gt_environment_problem(found))
        return *code;
    bbs_environment() = std::move(found.environment);
    return -1;
}

}  // namespace zelk::test
