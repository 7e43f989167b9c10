// What the daily run shows in its status window, and the problem screens
// that end it: each outcome of the run's steps has one place here.
#pragma once
#include <string>

#include "run/file_failure.h"

namespace zelk {

struct TextWindow;

enum class StatusScreen {
    first_run_today,   // yesterday's bulletins are being made
    clock_not_set,
    access_too_low,    // the caller is left out of the bulletins
    access_excluded,
    updating,          // the call is being counted
    incomplete_logon,
    updated,
    updated_bulletins_wait,
};

// Draws `screen` into the status window; `caller` and `access_letter`
// fill the rows that name them.
void show_status(TextWindow& status, StatusScreen screen, const std::string& caller = {}, char access_letter = 0);

// The red window for a file of the board the run could not use: the
// failure's line for standard error, its headline and path in `status`;
// the program ends with exit code 1.
[[noreturn]] void end_with_file_problem(TextWindow& status, const FileFailure& failed);

// GTUSER.BBS could not be opened: the same red window, of its own.
[[noreturn]] void end_without_caller_file(const FileFailure& failed);

// The user control file could not be opened: the full red screen that
// names it and the folder to check; the program ends with exit code 2.
[[noreturn]] void end_without_user_file(const std::string& path, int error, bool lan_path);

// The caller is not in the user control file (the run goes on).
void show_caller_not_found(const std::string& caller);

}  // namespace zelk
