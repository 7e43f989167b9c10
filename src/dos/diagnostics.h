// Lines for whoever reads the program's standard error: a BBS batch's log, a
// cron mail, the sysop at the terminal. Each says one problem: what failed,
// the file as it is on the host, and the system's reason.
//
// The lines are held until the program has handed the terminal back, so that
// they stand below the last picture instead of inside it; the program's entry
// writes them out as it ends.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Holds "zelk: <text>" for the end of the run.
void diagnose(std::string_view text);

// Holds "zelk: <what>: <host path of dos_path>[: <strerror(error)>]"; an
// error of 0 adds no reason.
void diagnose_file(std::string_view what, std::string_view dos_path, int error = 0);

// The lines held so far, in their order; they are no longer held.
std::vector<std::string> take_diagnostics();

}  // namespace zelk
