// A file of the board that a step of the run could not use: what was being
// done, on which file, and why. Steps below the run return it; the run
// alone decides what the screen, standard error and the exit code say.
#pragma once
#include <string>

#include "dos/dos_path.h"

namespace zelk {

struct FileFailure {
    const char* headline = "";  // for the status window: "Unable to Open", "Unable to Write"
    std::string what;           // for standard error: "cannot set the caller log aside as ZELK.OLD"
    DosPath dos_path;
    int error = 0;       // the system's reason; 0 for none
    std::string reason;  // or one of our own
    bool told = false;   // its line for standard error is held already
};

// The line for standard error that says what failed, unless told already
// ("what: reason" alone for a failure of no file).
void diagnose_file_failure(const FileFailure& failed);

}  // namespace zelk
