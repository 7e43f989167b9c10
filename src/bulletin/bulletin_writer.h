// Today's and yesterday's bulletins, an ASCII and an ANSI file each, written
// from the caller log data_dir + "ZELK.DAT". A file whose path is "NONE" is
// left out, and so is one whose folder does not exist (or lies on a drive
// that is not mapped); one that cannot be written keeps its old contents.
// Both get a diagnostic line for standard error.
#pragma once
#include <string_view>

#include "config/config_record.h"

namespace zelk {

// What the writers return.
inline constexpr int bulletins_done = 0;
// Another node kept the log locked longer than a node waits: no bulletin
// was touched, the old ones stay up.
inline constexpr int bulletins_log_busy = 1;
// At least one bulletin the settings name, in a folder that exists, could
// not be written, flushed or put in place: it keeps its old contents.
inline constexpr int bulletins_not_all_written = 2;
// The log is there but could not be read (to its end): no bulletin was
// touched, and a line for standard error says why.
inline constexpr int bulletins_log_unreadable = 3;

int write_today_bulletins(const ConfigRecord& config, std::string_view data_dir);

// Also deletes the log afterwards, so that the new day starts an empty one
// (but leaves a log that could not be opened alone).
int write_yesterday_bulletins(const ConfigRecord& config, std::string_view data_dir);

// The log as the node that holds the change of day hands it over: that
// descriptor (read from its first byte), or -1 when the log is to be taken
// as missing. The log is neither opened again nor deleted here: its holder
// closes and deletes it.
struct HeldLog {
    int fd = -1;
};
int write_yesterday_bulletins(const ConfigRecord& config, std::string_view data_dir, HeldLog held);

}  // namespace zelk
