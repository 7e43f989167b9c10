// The rules for the board's files, the same on every system: built on the
// host's verbs alone.
#include "dos/board_files.h"

#include <cerrno>
#include <string>

#include "dos/file_replace.h"
#include "dos/file_state.h"
#include "dos/host_files.h"
#include "dos/host_rights.h"

namespace zelk {
namespace {

bool is_kind(const HostPath& path, FileKind kind)
{
    StateResult st = host::state_at(path);
    return st.ok() && st.state.kind == kind;
}

}  // namespace

BoardFile open_or_make_for_writing(const HostPath& path)
{
    WriteRequest request;
    request.create = true;
    return open_for_writing(path, request);
}

bool is_folder(const HostPath& path) { return is_kind(path, FileKind::folder); }

bool is_plain_file(const HostPath& path) { return is_kind(path, FileKind::plain); }

bool is_other_than_plain_file(const HostPath& path)
{
    StateResult st = host::state_at(path);
    return st.ok() && st.state.kind != FileKind::plain;
}

bool others_may_write_folder_of(const HostPath& path)
{
    // A name without a folder lies in the current one.
    HostPath folder_path = host_folder_of(path);
    OpenResult opened = host::open_root(folder_path.empty() ? HostPath(".") : folder_path);
    StateResult folder = opened.ok() ? host::state_of(opened.fd.get()) : StateResult{{}, opened.error};
    return !folder.ok() || host::others_may_add({folder.state, opened.fd.get()});
}

bool names_open_file(const HostPath& path, int fd)
{
    if (path.empty())
        return false;
    // A DOS device has no identity to compare.
    StateResult by_fd = host::state_of(fd);
    if (!by_fd.ok() || by_fd.state.kind == FileKind::other)
        return false;
    StateResult by_name = host::state_at(path, false);
    return by_name.ok() && same_file(by_name.state, by_fd.state);
}

FileError write_all_at(int fd, const void* data, std::size_t size, std::int64_t offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        WriteResult put = host::write_at(fd, bytes + done, size - done, offset + static_cast<std::int64_t>(done));
        if (put.error != 0)
            return {put.error};
        if (put.count == 0)
            return {EIO};
        done += put.count;
    }
    return {0};
}

FileError write_once_at(int fd, const void* data, std::size_t size, std::int64_t offset)
{
    WriteResult put = host::write_at(fd, data, size, offset);
    if (put.error != 0)
        return {put.error};
    return {put.count == size ? 0 : ENOSPC};
}

FileError flush_file_data(int fd)
{
    int error = host::sync_file(fd, host::Sync::data).error;
    return {error == EINVAL ? 0 : error};
}

}  // namespace zelk
