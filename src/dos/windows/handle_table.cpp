/*
 * Gives out small ints for open handles, with a record for each in one process-wide table.
 * add_handle fills the first free slot, find_handle lends a pointer into it, and close_descriptor
 * empties it before closing the handle. The mutex covers finding, taking and freeing a slot, not
 * later use of a record through its pointer.
 */
#include "dos/windows/handle_table.h"

#include <cerrno>
#include <deque>
#include <mutex>

#include "dos/unique_fd.h"
#include "dos/windows/win32_error.h"
#include "dos/windows/wide_text.h"

namespace zelk::host {
namespace {

// 0 to 2 are never given out: they read as the standard streams.
constexpr int first_descriptor = 3;

// slots and used run in parallel: they grow together under guard and never shrink, and a record
// counts only while its flag is true.
struct Table {
    std::mutex guard;
    std::deque<OpenHandle> slots;  // a deque keeps records in place as it grows
    std::deque<bool> used;
};

Table& table()
{
    static Table* kept = new Table;  // still there for handles closed at exit
    return *kept;
}

}  // namespace

int add_handle(const OpenHandle& given)
{
    OpenHandle opened = given;
    BY_HANDLE_FILE_INFORMATION info;
    if (opened.handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(opened.handle, &info))
        opened.volume = info.dwVolumeSerialNumber;
    Table& t = table();
    std::lock_guard<std::mutex> hold(t.guard);
    // The lowest free slot goes first: with 3, 4 and 5 open, closing 4 makes the next add return
    // 4.
    for (std::size_t i = 0; i < t.used.size(); ++i) {
        if (!t.used[i]) {
            t.used[i] = true;
            t.slots[i] = opened;
            return static_cast<int>(i) + first_descriptor;
        }
    }
    t.slots.push_back(opened);
    t.used.push_back(true);
    return static_cast<int>(t.slots.size() - 1) + first_descriptor;
}

OpenHandle* find_handle(int fd)
{
    Table& t = table();
    std::lock_guard<std::mutex> hold(t.guard);
    if (fd < first_descriptor)
        return nullptr;
    std::size_t i = static_cast<std::size_t>(fd - first_descriptor);
    if (i >= t.used.size() || !t.used[i])
        return nullptr;
    return &t.slots[i];
}

std::wstring joined_path(const std::wstring& base, const std::wstring& name)
{
    if (base.empty())
        return name;
    wchar_t last = base.back();
    return last == L'\\' || last == L'/' ? base + name : base + L"\\" + name;
}

std::wstring path_in(int folder, const std::string& name)
{
    const OpenHandle* opened = find_handle(folder);
    // The empty path is the failure result, which remove_in and others turn into EBADF.
    if (!opened)
        return {};
    return joined_path(opened->path, wide(name));
}

FileError close_descriptor(int fd)
{
    Table& t = table();
    OpenHandle closing;
    {
        std::lock_guard<std::mutex> hold(t.guard);
        std::size_t i = static_cast<std::size_t>(fd - first_descriptor);
        if (fd < first_descriptor || i >= t.used.size() || !t.used[i])
            return {EBADF};
        // Copied out and freed under the mutex, so the system calls below run without it; the
        // descriptor is gone even if CloseHandle fails.
        closing = t.slots[i];
        t.slots[i] = OpenHandle{};
        t.used[i] = false;
    }
    // A device name's record has no handle, so freeing its slot is the whole close.
    if (closing.handle == INVALID_HANDLE_VALUE)
        return {};
    // The system gives up a closed handle's locks in its own time; another
    // node may be waiting for this one now.
    if (closing.lock != 0) {
        OVERLAPPED at{};
        at.Offset = 0;
        at.OffsetHigh = token_lock_offset_high;
        UnlockFileEx(closing.handle, 0, 1, 0, &at);
    }
    return {CloseHandle(closing.handle) ? 0 : last_errno()};
}

}  // namespace zelk::host
