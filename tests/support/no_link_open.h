// A board file opened to read, as a node that holds it opens it: never
// through a link, and never waiting on a FIFO.
#pragma once
#include <string>

#include "dos/file_result.h"
#include "dos/host_files.h"

namespace zelk::test {

inline OpenResult open_no_link_for_reading(const std::string& host)
{
    host::OpenRequest request;
    request.stay_nonblocking = true;
    request.follow_link = false;
    return host::open_file(HostPath(host), request);
}

}  // namespace zelk::test
