#include "dos/windows/file_state_of.h"

#include "dos/windows/win32_error.h"

namespace zelk::host {
namespace {

// From 1601-01-01, in 100 ns, to 1970-01-01.
constexpr std::int64_t unix_epoch_ticks = 116444736000000000LL;
constexpr std::int64_t ticks_per_second = 10000000LL;

}  // namespace

FileTime file_time(const FILETIME& time)
{
    std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        unix_epoch_ticks;
    std::int64_t seconds = ticks / ticks_per_second, rest = ticks % ticks_per_second;
    if (rest < 0) {
        rest += ticks_per_second;
        --seconds;
    }
    return {seconds, static_cast<long>(rest * 100)};
}

FILETIME filetime_of(FileTime time)
{
    std::uint64_t ticks = static_cast<std::uint64_t>(time.seconds * ticks_per_second + time.nanoseconds / 100 + unix_epoch_ticks);
    FILETIME out;
    out.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return out;
}

FileState device_state()
{
    FileState state;
    state.kind = FileKind::other;
    state.links = 1;
    return state;
}

StateResult state_of_handle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return {{}, last_errno()};
    FileState state;
    bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Only a name that stands for another (a symbolic link, a
        // junction) is a link; other reparse points are files of their own.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
            IsReparseTagNameSurrogate(tag.ReparseTag))
            state.kind = FileKind::link;
    }
    if (state.kind != FileKind::link)
        state.kind = folder ? FileKind::folder : GetFileType(handle) == FILE_TYPE_DISK ? FileKind::plain : FileKind::other;
    // The attribute keeps a file from being written; on a folder the system
    // ignores it (Explorer marks folders it customised that way).
    state.read_only = !folder && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    state.links = info.nNumberOfLinks;
    // A file deleted while open keeps its name until the last handle goes,
    // but no longer is the file of that name.
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        state.links = 0;
    state.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    state.device = info.dwVolumeSerialNumber;
    state.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    state.accessed = file_time(info.ftLastAccessTime);
    state.modified = file_time(info.ftLastWriteTime);
    return {state, 0};
}

}  // namespace zelk::host
