// Counting one call in the caller log ZELK.DAT.
#pragma once

#include <string>

#include "run/user_lookup.h"

namespace zelk {

struct TextWindow;

enum class LogOutcome {
    logged,
    incomplete_logon,  // the BBS has not counted a call since the one logged
};

// Updates the caller's record or appends one. When the log cannot be opened
// the status window says so and the program ends with exit code 1.
LogOutcome update_caller_log(const char* caller_name, const UserControlRecord& user, TextWindow& status);

// The log cannot be used: `what` ("Unable to Open") and the log's path in
// the status window, red, which is shown; the program ends with exit code 1.
[[noreturn]] void report_log_unusable(const char* what, const std::string& path, TextWindow& status);

// The same for another file of the board that a call needs (the board's
// day): `told` says on standard error what could not be done with it.
[[noreturn]] void report_file_unusable(const char* what, const char* told, const std::string& path, TextWindow& status,
                                       int error);

}  // namespace zelk
