/*
 * Each read or write here is one system call that carries its offset in an OVERLAPPED and may move
 * fewer bytes than asked, so whoever needs them all goes by the returned count.
 */
#include "dos/windows/file_io.h"

#include <algorithm>

#include "dos/windows/win32_error.h"

namespace zelk::host {
namespace {

// The system takes a 32-bit count; without this cap a size of 4 GiB would be cast to 0.
constexpr std::size_t largest_call = 1u << 30;

OVERLAPPED at_offset(std::int64_t offset)
{
    OVERLAPPED at{};
    // An offset of 5 GiB, 0x140000000, splits into 0x40000000 here and 1 in the high half.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return at;
}

}  // namespace

ReadResult read_handle_at(HANDLE handle, void* buffer, std::size_t size, std::int64_t offset)
{
    OVERLAPPED at = at_offset(offset);
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min(size, largest_call));
    if (ReadFile(handle, buffer, want, &got, &at))
        return {got, 0};
    DWORD error = GetLastError();
    // A read at an offset past the end fails with this code, which is turned into an ordinary end
    // of file.
    if (error == ERROR_HANDLE_EOF)
        return {0, 0};
    return {0, errno_from_win32(error)};
}

WriteResult write_handle_at(HANDLE handle, const void* buffer, std::size_t size, std::int64_t offset)
{
    OVERLAPPED at = at_offset(offset);
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min(size, largest_call));
    BOOL ok = WriteFile(handle, buffer, want, &put, &at);
    return {put, ok ? 0 : last_errno()};
}

FileError set_file_end(HANDLE handle, std::int64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return {SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) ? 0 : last_errno()};
}

}  // namespace zelk::host
