// Yesterday's bulletins as the change of day writes them: from the log it
// holds open, which the writer neither opens again nor deletes.
#pragma once
#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.h"
#include "dos/unique_fd.h"
#include "support/no_link_open.h"

namespace zelk::test {

// `log_file` (a host path) opened as the holder opens it; a file that cannot
// be opened is handed over as missing.
inline BulletinsWritten write_yesterday_from(const ConfigRecord& config, std::string_view data_dir,
                                             const std::string& log_file)
{
    UniqueFd held = open_no_link_for_reading(log_file).fd;
    return write_yesterday_bulletins(config, DosPath(std::string(data_dir)), HeldLog{held.get(), {}});
}

}  // namespace zelk::test
