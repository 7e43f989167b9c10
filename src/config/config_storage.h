// The configuration kept at the tail of the program's own file: a line feed,
// the marker "Config!" and the 267-byte record.
#pragma once
#include <string>

#include "config/config_record.h"
#include "dos/dos_path.h"

namespace zelk {

// The program's own executable file, kept by the entry before anything else.
void set_program_path(HostPath path);
const HostPath& program_path();

enum class ConfigLoad {
    stored,      // the record was read from the program file
    missing,     // the file holds no configuration; the record is left as it was
    unreadable,  // the file cannot be opened; `error` says why
};

struct LoadResult {
    ConfigLoad status;
    int error = 0;  // errno, when unreadable
    ConfigRecord record = default_config();  // the stored one; the defaults when none is
};

// What the user is shown about a file that cannot be read, and whether the
// program goes on, is the caller's to decide.
[[nodiscard]] LoadResult load_config(const HostPath& path);

struct SaveResult {
    bool ok;
    std::string reason;  // why not, when !ok
};

// Whether a save of the program file could go ahead now, found without
// writing anything (not even the writers' lock file): the reason a save
// would give when it could not, whose the file would be after it, and how
// many names the file has (the other names keep the old file).
struct SaveCheck {
    SaveResult result{true, {}};
    bool owner_kept = true;
    bool group_kept = true;
    unsigned long links = 1;
};
SaveCheck check_save_config(const HostPath& path);

// Writes the record into the program file. A running program cannot be
// written in place, so the file is replaced whole: a copy with the new tail
// is written beside it, given the original's mode, owner (where the system
// lets us: else the saving user's, in the old group where it may) and
// times, flushed and renamed over it. On any failure the program file is
// left untouched. Writers of one program file take turns (a lock file in its
// folder), and each reads the stored record again once it has its turn.
SaveResult save_config(const ConfigRecord& record, const HostPath& path);

// The configuration screen's save: every setting from `record`, the day of
// the last run as the file holds it (the screen never changes that).
SaveResult save_config_settings(const ConfigRecord& record, const HostPath& path);

// The daily run's save: only the day, into the record the file holds
// (`fallback` when it holds none).
SaveResult save_config_day(std::int32_t day, const ConfigRecord& fallback, const HostPath& path);

}  // namespace zelk
