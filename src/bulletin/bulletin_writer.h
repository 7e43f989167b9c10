// Today's and yesterday's bulletins, an ASCII and an ANSI file each, written
// from the caller log data_dir + "ZELK.DAT". A file whose path is "NONE" is
// left out, and so is one whose folder does not exist (or lies on a drive
// that is not mapped); one that cannot be written keeps its old contents.
// Both get a diagnostic line for standard error.
#pragma once
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "dos/dos_path.h"

namespace zelk {

enum class BulletinResult {
    done,
    // Another node kept the log locked longer than a node waits: no bulletin
    // was touched, the old ones stay up.
    log_busy,
    // At least one bulletin the settings name, in a folder that exists, could
    // not be written, flushed or put in place: it keeps its old contents.
    not_all_written,
    // The log is there but could not be read (to its end): no bulletin was
    // touched, and a line for standard error says why.
    log_unreadable,
};

struct BulletinsWritten {
    BulletinResult result = BulletinResult::done;
    int error = 0;  // log_unreadable: the system's reason
};

BulletinsWritten write_today_bulletins(const ConfigRecord& config, const DosPath& data_dir);

// The log as the node that holds the change of day hands it over: that
// descriptor (read from its first byte), or -1 when the log is to be taken
// as missing, and its name in the data folder for what is told of it (the
// kept day's file). The log is neither opened again nor changed here.
struct HeldLog {
    int fd = -1;
    std::string name;
};
BulletinsWritten write_yesterday_bulletins(const ConfigRecord& config, const DosPath& data_dir, HeldLog held);

}  // namespace zelk
