// Counting one call in the caller log ZELK.DAT.
#pragma once

#include <string>

#include "run/file_failure.h"
#include "run/user_lookup.h"

namespace zelk {

enum class LogOutcome {
    logged,
    incomplete_logon,  // the BBS has not counted a call since the one logged
    unusable,          // the log could not be opened, read or written
};

struct LogUpdate {
    LogOutcome outcome = LogOutcome::logged;
    FileFailure failure;  // unusable: what could not be done, and why
};

// Updates the caller's record in `data_dir`'s log or appends one. Nothing
// is drawn or told: the run says what the outcome means.
LogUpdate update_caller_log(const DosPath& data_dir, const char* caller_name, const UserControlRecord& user);

}  // namespace zelk
