// What the daily run shows in its status window, and the problem screens
// it ends on: each outcome of the run's steps has one place here.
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

// GTUSER.BBS could not be opened: the failure's headline and path in a red
// window of its own, the size and place of the status window.
void show_caller_file_problem(const FileFailure& failed);

// The user control file at `path` could not be opened: the full red screen
// that names it and the folder to check.
void show_user_file_unopened(const DosPath& path, bool lan_path);

// The caller is not in the user control file (the run goes on).
void show_caller_not_found(const std::string& caller);

}  // namespace zelk
