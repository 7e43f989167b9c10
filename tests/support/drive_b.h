// Drive B: as a temporary folder, so that a test can name its files as the
// program does ("B:\TODAY.TXT"). One at a time: it sets ZELK_DRIVE_B for
// its lifetime. Where the system has drives of its own and no drive table,
// the folder's own path stands in for "B:\".
#pragma once
#include <string>
#include <string_view>

#include "dos/host_files.h"
#include "support/environment_variable.h"
#include "support/temp_dir.h"

namespace zelk::test {

struct DriveB {
    DriveB()
    {
        set_variable("ZELK_DRIVE_B", dir.path());
        std::optional<std::string> mapped = host::dos_drive_root('B');
        if (!mapped || mapped->rfind(dir.path(), 0) != 0) {
            root = dir.path() + "\\";
            for (char& c : root)
                if (c == '/')
                    c = '\\';
        }
    }
    ~DriveB() { unset_variable("ZELK_DRIVE_B"); }
    DriveB(const DriveB&) = delete;
    DriveB& operator=(const DriveB&) = delete;

    TempDir dir;
    std::string root = "B:\\";  // the folder as the program's paths name it
    // The program's path of a name on the drive.
    std::string dos_path(std::string_view name) const { return root + std::string(name); }
    // The host file behind a name on the drive.
    std::string file(std::string_view name) const { return dir.file(name); }
};

}  // namespace zelk::test
