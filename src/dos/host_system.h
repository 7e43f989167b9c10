// The host's name, environment and local time, the running program's own
// file and its standard streams, as the rest of src/dos and the program's
// entry use them; implemented in the platform's folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_path.h"

namespace zelk::host {

// The running process, as the names of temporaries tell it apart.
unsigned process_id();

// The program's own file as the system names it; empty when it will not.
HostPath running_program_file();
// A plain file that we may run.
bool is_runnable_file(const HostPath& path);
// Removes the copies of the program file `program` that a save of the
// settings set aside beside it while they were running (on a system that
// will not replace a running program's file), where none runs any more.
void remove_set_aside_program_files(const HostPath& program);

// A write past the file-size limit (ulimit -f) then fails with EFBIG as
// any failed write does, instead of ending the process by a signal.
void ignore_file_size_limit_signal();
// Standard output and error end their lines as the system's own text
// does: in LF on POSIX; in CR LF on Windows, where the logoff batch's log
// holds the batch's own CR LF lines beside ours and Notepad shows both.
// Every other byte goes out as it is.
void end_standard_stream_lines_as_the_system_does();
// Writes `text` straight to standard error, with no buffer or memory, its
// lines ended as above.
void write_to_standard_error(const char* text, std::size_t size);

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
// the next month), and `normalised` is the date and time that way. No
// `seconds` when the system has no such time.
struct LocalSeconds {
    std::optional<std::int64_t> seconds;
    CivilTime normalised;
};
LocalSeconds seconds_of_local_time(const CivilTime& time);

}  // namespace zelk::host
