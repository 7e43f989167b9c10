// The older entry points that take open(2) flags, kept for the callers in
// src/run that still pass them; each reads the flags into a request.
#include <fcntl.h>

#include <cerrno>

#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"

namespace zelk {
namespace {

host::Access access_of(int flags)
{
    switch (flags & O_ACCMODE) {
    case O_WRONLY:
        return host::Access::write;
    case O_RDWR:
        return host::Access::read_write;
    default:
        return host::Access::read;
    }
}

}  // namespace

int open_host_file(const std::string& host, int flags, unsigned mode)
{
    static_cast<void>(mode);  // every caller creates nothing
    host::OpenRequest request;
    request.access = access_of(flags);
    request.stay_nonblocking = (flags & O_NONBLOCK) != 0;
    request.follow_link = (flags & O_NOFOLLOW) == 0;
    OpenResult opened = host::open_file(host, request);
    if (!opened.ok()) {
        errno = opened.error;
        return -1;
    }
    return opened.fd.release();
}

int open_for_writing(const std::string& host_path, int flags, unsigned mode, FileRefusal& refusal)
{
    static_cast<void>(mode);  // 0666, less the umask, as every caller asks
    WriteRequest request;
    request.create = (flags & O_CREAT) != 0;
    request.exclusive = (flags & O_EXCL) != 0;
    request.truncate = (flags & O_TRUNC) != 0;
    BoardFile opened = open_for_writing(HostPath(host_path), request);
    refusal = opened.refusal;
    if (!opened.ok()) {
        errno = opened.error;
        return -1;
    }
    return opened.fd.release();
}

}  // namespace zelk
