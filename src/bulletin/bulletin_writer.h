// Today's and yesterday's bulletins, an ASCII and an ANSI file each, written
// from the caller log data_dir + "ZELK.DAT". A file whose path is "NONE" or
// that cannot be written is skipped without a word; both return 0.
#pragma once
#include <string_view>

#include "config/config_record.h"

namespace zelk {

int write_today_bulletins(const ConfigRecord& config, std::string_view data_dir);

// Also deletes the log afterwards, so that the new day starts an empty one
// (but leaves a log that could not be opened alone).
int write_yesterday_bulletins(const ConfigRecord& config, std::string_view data_dir);

}  // namespace zelk
