// Every day's callers are kept. At each change of day the day's log becomes
// a file of its own in the data folder, "Z" and the date it lists as YYMMDD
// with ".OLD" (Z261221.OLD lists 2026-12-21): moved there whole by one
// rename that never replaces a file, so that a kept day is written once,
// complete, and never rewritten. Kept days are removed only by age, once
// they are older than the days the sysop keeps (ZELK_KEEP_DAYS).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/day_stamp.h"
#include "dos/dos_path.h"

namespace zelk {

// "Z261221.OLD" for 2026-12-21.
std::string kept_day_name(Date day);

// The day a kept day's name lists, read ignoring case; the century is the
// one that puts the date nearest to `near`.
std::optional<Date> kept_day_of_name(std::string_view name, Date near);

// The name under which a day's log was kept while the clock ran ahead,
// once the sysop has taken this machine's date for the board's day: the
// same date with ".AHD", out of the way of the day when it comes.
std::string ahead_day_name(Date day);

struct KeptDay {
    Date day;
    std::string name;  // as it stands in the folder
};

// The kept days in the data folder `data_dir` (DOS form, ending in a
// separator), oldest first; `error` when the folder could not be read.
struct KeptDays {
    std::vector<KeptDay> days;
    int error = 0;
};
KeptDays find_kept_days(const DosPath& data_dir, Date today);

// Whether the day is kept: its name is taken in the data folder.
bool day_is_kept(const DosPath& data_dir, Date day);

// Removes the kept days before `today` less `keep_days` days. What cannot
// be removed is told and left for the next day's turn.
void prune_kept_days(const DosPath& data_dir, Date today, int keep_days);

}  // namespace zelk
