// The opens of board files that every system makes the same way, from the
// host's own calls.
#include "dos/board_files.h"

#include "dos/file_replace.h"
#include "dos/host_files.h"

namespace zelk {

OpenResult open_no_link_for_reading(const std::string& host)
{
    host::OpenRequest request;
    request.stay_nonblocking = true;
    request.follow_link = false;
    return host::open_file(host, request);
}

BoardFile open_or_make_for_writing(const std::string& host)
{
    WriteRequest request;
    request.create = true;
    return open_for_writing(HostPath(host), request);
}

}  // namespace zelk
