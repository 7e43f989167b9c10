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

#include "dos/dos_path.h"

namespace zelk {

// Holds "zelk: <text>" for the end of the run.
void diagnose(std::string_view text);

// Holds "zelk: <what>: <host path of dos_path>[: <reason>]"; an
// error of 0 adds no reason. The host path is the file as it is on disk,
// from the root: each component as found ignoring case, the system's own
// separator between them ('\' on Windows);
// a file that does not exist is its folder as found plus its name. A path
// on a drive without its ZELK_DRIVE_X is shown as given, with that reason.
void diagnose_file(std::string_view what, const DosPath& path, int error = 0);
void diagnose_file(std::string_view what, const DosPath& path, std::string_view reason);
// A host path (the program's own file) is shown as it is, from the root.
void diagnose_file(std::string_view what, const HostPath& path, int error = 0);
void diagnose_file(std::string_view what, const HostPath& path, std::string_view reason);

// The host path of a path as diagnose_file shows it (a DOS path on an
// unmapped drive as given), for lines that name a file inside their text.
std::string shown_host_path(const DosPath& path);
std::string shown_host_path(const HostPath& path);

// The lines held so far, in their order; they are no longer held.
std::vector<std::string> take_diagnostics();

}  // namespace zelk
