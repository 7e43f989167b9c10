// Drive B: as a temporary folder, so that a test can name its files as the
// program does ("B:\TODAY.TXT"). One at a time: it sets ZELK_DRIVE_B for
// its lifetime.
#pragma once
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace zelk::test {

struct DriveB {
    DriveB() { ::setenv("ZELK_DRIVE_B", dir.path().c_str(), 1); }
    ~DriveB() { ::unsetenv("ZELK_DRIVE_B"); }
    DriveB(const DriveB&) = delete;
    DriveB& operator=(const DriveB&) = delete;

    TempDir dir;
    // The host file behind a name on the drive.
    std::string file(std::string_view name) const { return dir.file(name); }
};

}  // namespace zelk::test
