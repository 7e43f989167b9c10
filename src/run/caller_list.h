// zelk --list: today's callers for scripts and web pages, as JSON lines or
// CSV. It reads the caller log and nothing else: no configuration, no
// screen, no file changed.
#pragma once
#include <string>

#include "bulletin/caller_record.h"
#include "dos/dos_path.h"

namespace zelk {

// One caller as a line of JSON ending in "\n": the board's day the log
// belongs to ("YYYY-MM-DD", or null when the board has none yet), name and
// city decoded from code page 437 to UTF-8, control characters as \u00XX
// escapes, the counts as the 16 bits the log keeps them (0 to 65535).
std::string caller_json_line(const CallerRecord& record, const std::string& day);

// The CSV header and one caller as a CSV line, each ending in "\n". Control
// characters show as the PC's glyphs for them, so that a line of the list is
// always one line of text; a field holding a comma or a quote is quoted, its
// quotes doubled.
inline constexpr const char* caller_csv_header = "day,name,city,calls_today,total_calls\n";
std::string caller_csv_line(const CallerRecord& record, const std::string& day);

// Writes today's log on standard output and ends the program: 0 when it
// was listed (a missing log is an empty list), 1 when the log cannot be
// read or the list cannot be written, 2 for an unknown option, 3 when GTPATH
// or GT.CNF is missing. `options` are the arguments after --list: --csv,
// and --day YYYY-MM-DD (the callers of a kept day, or of the board's day)
// or --days (the days kept: a line each, with its file and how many callers
// and calls it holds).
// `own_file`: the program's own file, whose day stands in for a missing
// ZELK.DAY.
[[noreturn]] void list_today_callers(int count, char** options, const HostPath& own_file);

}  // namespace zelk
