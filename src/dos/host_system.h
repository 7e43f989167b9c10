// The host's name, environment and local time, as the rest of
// src/dos uses them; implemented in the platform's folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelk::host {

// The running process, as the names of temporaries tell it apart.
unsigned process_id();

// Whether a save of the running program's own file leaves nothing behind:
// POSIX renames the new file over it, and the running process keeps the
// old one to itself until it ends. Windows only lets the running file be
// renamed aside, and that copy stays beside the program until a later
// start can remove it.
bool running_program_replaced_cleanly();

// Where the sysop reads the manual: the manual page on POSIX, the ZELK.TXT
// that comes with ZELK.EXE on Windows.
const char* manual_name();

// The machine's name; empty when the system has none.
std::string machine_host_name();

// Every "NAME=value" of the environment, in its order.
std::vector<std::string> environment_entries();

// A local date and time; month 1 to 12, day 1 to 31.
struct CivilTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};
CivilTime local_time(std::int64_t when);
// The time the local date and time stand for, daylight saving found by the
// zone's rules; fields out of their range carry over (day 32 is the first of
// the next month), and `time` is given back normalised that way. nullopt
// when the system has no such time.
std::optional<std::int64_t> seconds_of_local_time(CivilTime& time);

}  // namespace zelk::host
