// The opens of board files that every system makes the same way, from the
// host's own calls.
#include "dos/board_files.h"

#include "dos/file_replace.h"

namespace zelk {

BoardFile open_or_make_for_writing(const std::string& host)
{
    WriteRequest request;
    request.create = true;
    return open_for_writing(HostPath(host), request);
}

}  // namespace zelk
