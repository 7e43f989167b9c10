// The host's file system on Windows. Every file is opened sharing reading,
// writing and deleting with everyone, as DOS's deny-none opens did: another
// node may read a file we write, and replace it by a rename while we hold
// it. A folder held by the walk of a path is the exception (held_folder).
#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dos/host_files.h"
#include "dos/windows/device_names.h"
#include "dos/windows/file_io.h"
#include "dos/windows/file_state_of.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/set_aside.h"
#include "dos/windows/wide_text.h"
#include "dos/windows/win32_error.h"

namespace zelk::host {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD access_rights(Access access)
{
    switch (access) {
    case Access::read:
        return GENERIC_READ;
    case Access::write:
        return GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    case Access::read_write:
        break;
    }
    return GENERIC_READ | GENERIC_WRITE;
}

DWORD disposition(const OpenRequest& request)
{
    if (request.create)
        return request.exclusive ? CREATE_NEW : OPEN_ALWAYS;
    return OPEN_EXISTING;
}

bool is_folder_path(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name as a descriptor that stands for a DOS device without opening it.
int device_descriptor(const std::wstring& path)
{
    OpenHandle device;
    device.path = path;
    device.device = true;
    return add_handle(device);
}

// A descriptor for a handle opened here.
int opened_descriptor(HANDLE handle, std::wstring path, bool folder, bool writable)
{
    OpenHandle opened;
    opened.handle = handle;
    opened.path = std::move(path);
    opened.folder = folder;
    opened.writable = writable;
    return add_handle(opened);
}

std::wstring full_path(const std::wstring& path)
{
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring out(size, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), size, out.data(), nullptr);
    if (got == 0 || got >= size)
        return path;
    out.resize(got);
    return out;
}

// Opened to look at: attributes only, which no other handle's sharing can
// refuse (a running program's file included).
HANDLE open_to_look(const std::wstring& path, bool follow_link)
{
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The folder just opened as `handle` from `path`, held from now on without
// letting anyone delete it: it can be neither renamed nor removed while the
// walk holds it (nor, on NTFS, any folder above it), so that the paths
// joined to it keep naming what is in it. A rename between the first open
// and the hold is seen by the path no longer naming the folder held.
// INVALID_HANDLE_VALUE, with the reason, when it cannot be held.
struct Held {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int error = 0;
};
Held held_folder(HANDLE handle, const std::wstring& path, bool follow_link, const FileState& seen)
{
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE held = ReOpenFile(handle, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, flags);
    if (held == INVALID_HANDLE_VALUE)
        return {held, last_errno()};
    HANDLE named = open_to_look(path, follow_link);
    StateResult now = named != INVALID_HANDLE_VALUE ? state_of_handle(named) : StateResult{{}, last_errno()};
    if (named != INVALID_HANDLE_VALUE)
        CloseHandle(named);
    if (!now.ok() || !same_file(now.state, seen)) {
        CloseHandle(held);
        return {INVALID_HANDLE_VALUE, now.ok() ? ENOENT : now.error};
    }
    return {held, 0};
}

// `handle`, just opened from `path` and found to be `state`, as the walk
// keeps it: a folder held (held_folder), anything else as it is.
Held kept_for_walk(HANDLE handle, const std::wstring& path, bool follow_link, const FileState& state)
{
    if (state.kind != FileKind::folder)
        return {handle, 0};
    Held held = held_folder(handle, path, follow_link, state);
    CloseHandle(handle);
    return held;
}

StateResult state_by_path(const std::wstring& path, bool follow_link)
{
    if (path.empty())
        return {{}, EBADF};
    if (is_device_name(narrow(path)))
        return {device_state(), 0};
    HANDLE handle = open_to_look(path, follow_link);
    if (handle == INVALID_HANDLE_VALUE)
        return {{}, last_errno()};
    StateResult out = state_of_handle(handle);
    CloseHandle(handle);
    return out;
}

// The opened file, kept as the request asks: a link at the name when it is
// not to be followed, a folder or anything but a plain file on the disk
// when only a plain file will do, are closed again with the reason.
OpenResult opened_path(const std::wstring& path, const OpenRequest& request, bool follow_link)
{
    OpenResult out;
    if (path.empty()) {
        out.error = EBADF;
        return out;
    }
    if (is_device_name(narrow(path))) {
        out.error = request.not_plain;
        return out;
    }
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    DWORD rights = access_rights(request.access);
    HANDLE handle = CreateFileW(path.c_str(), rights, share_all, nullptr, disposition(request), flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A folder opened to be written, as POSIX tells it.
        out.error = error == ERROR_ACCESS_DENIED && request.access != Access::read && is_folder_path(path)
                        ? EISDIR
                        : errno_from_win32(error);
        return out;
    }
    StateResult st = state_of_handle(handle);
    int error = st.error;
    if (error == 0 && st.state.kind == FileKind::link)
        error = ELOOP;
    else if (error == 0 && request.plain_only && st.state.kind == FileKind::folder)
        error = EISDIR;
    else if (error == 0 && request.plain_only && st.state.kind != FileKind::plain)
        error = request.not_plain;
    if (error != 0) {
        CloseHandle(handle);
        out.error = error;
        return out;
    }
    out.fd.reset(opened_descriptor(handle, path, st.state.kind == FileKind::folder, request.access != Access::read));
    return out;
}

// The target of a symbolic link or a junction as a path of the program's:
// the system's "\??\C:\..." and "\??\UNC\server\..." forms as "C:\..." and
// "\\server\...".
std::string link_target(const std::wstring& text)
{
    std::wstring target = text;
    if (target.rfind(L"\\??\\UNC\\", 0) == 0)
        target = L"\\\\" + target.substr(8);
    else if (target.rfind(L"\\??\\", 0) == 0)
        target = target.substr(4);
    return narrow(target);
}

// "C:\BBS\..." for "\\?\C:\BBS\...", "\\server\..." for "\\?\UNC\server\...".
std::wstring without_long_prefix(const std::wstring& path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// REPARSE_DATA_BUFFER, which the user-mode headers do not all declare.
struct ReparseHeader {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
};

}  // namespace

OpenResult open_file(const HostPath& path, const OpenRequest& request)
{
    return opened_path(wide(path.text), request, request.follow_link);
}

namespace {

// Whether the folder held as `folder` is still the one its path names: a
// system that lets a held folder be renamed anyway (wine) would otherwise
// have a name in another folder opened in its place.
bool still_named(int folder)
{
    const OpenHandle* opened = find_handle(folder);
    if (!opened || !opened->folder || opened->handle == INVALID_HANDLE_VALUE)
        return true;
    StateResult held = state_of_handle(opened->handle);
    StateResult named = state_by_path(opened->path, true);
    return held.ok() && named.ok() && same_file(held.state, named.state);
}

}  // namespace

OpenResult open_in(int folder, const std::string& name, const OpenRequest& request)
{
    if (!still_named(folder))
        return {UniqueFd(), ENOENT};
    return opened_path(path_in(folder, name), request, false);
}

OpenResult open_root(const HostPath& root)
{
    OpenResult out;
    std::wstring path;
    if (root.empty()) {
        DWORD size = GetCurrentDirectoryW(0, nullptr);
        path.resize(size);
        DWORD got = size ? GetCurrentDirectoryW(size, path.data()) : 0;
        if (got == 0 || got >= size) {
            out.error = last_errno();
            return out;
        }
        path.resize(got);
    } else {
        path = full_path(wide(root.text));
    }
    HANDLE handle = open_to_look(path, true);
    if (handle == INVALID_HANDLE_VALUE) {
        out.error = last_errno();
        return out;
    }
    StateResult st = state_of_handle(handle);
    if (st.error != 0 || st.state.kind != FileKind::folder) {
        CloseHandle(handle);
        out.error = st.error != 0 ? st.error : ENOTDIR;
        return out;
    }
    Held kept = kept_for_walk(handle, path, true, st.state);
    if (kept.handle == INVALID_HANDLE_VALUE) {
        out.error = kept.error;
        return out;
    }
    out.fd.reset(opened_descriptor(kept.handle, path, true, false));
    return out;
}

Entry open_entry(int folder, const std::string& name)
{
    Entry out;
    std::wstring path = path_in(folder, name);
    if (path.empty()) {
        out.error = EBADF;
        return out;
    }
    if (!still_named(folder)) {
        out.error = ENOENT;
        return out;
    }
    if (is_device_name(name)) {
        out.fd.reset(device_descriptor(path));
        out.state = device_state();
        return out;
    }
    HANDLE handle = open_to_look(path, false);
    if (handle == INVALID_HANDLE_VALUE) {
        out.error = last_errno();
        return out;
    }
    StateResult st = state_of_handle(handle);
    if (st.error != 0) {
        CloseHandle(handle);
        out.error = st.error;
        return out;
    }
    // ".." is the folder above, as the walk means it.
    path = full_path(path);
    Held kept = kept_for_walk(handle, path, false, st.state);
    if (kept.handle == INVALID_HANDLE_VALUE) {
        out.error = kept.error;
        return out;
    }
    out.fd.reset(opened_descriptor(kept.handle, path, st.state.kind == FileKind::folder, false));
    out.state = st.state;
    return out;
}

LinkText read_link(int link)
{
    const OpenHandle* opened = find_handle(link);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {{}, EBADF};
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(opened->handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &got, nullptr))
        return {{}, last_errno()};
    ReparseHeader header;
    if (got < sizeof header)
        return {{}, EINVAL};
    std::memcpy(&header, buffer.data(), sizeof header);
    std::size_t names_at = sizeof header;
    if (header.tag == IO_REPARSE_TAG_SYMLINK)
        names_at += sizeof(ULONG);  // the symbolic link's flags
    else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT)
        return {{}, EINVAL};
    // The name to show where there is one, else the one the system follows.
    WORD offset = header.print_length != 0 ? header.print_offset : header.substitute_offset;
    WORD length = header.print_length != 0 ? header.print_length : header.substitute_length;
    if (names_at + offset + length > got)
        return {{}, EINVAL};
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + names_at + offset, length);
    return {link_target(text), 0};
}

StateResult state_of(int fd)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened)
        return {{}, EBADF};
    if (opened->device)
        return {device_state(), 0};
    StateResult out = state_of_handle(opened->handle);
    if (out.ok() && opened->volume != 0)
        out.state.device = opened->volume;
    return out;
}

StateResult entry_state_in(int folder, const std::string& name)
{
    Entry entry = open_entry(folder, name);
    return {entry.state, entry.error};
}

// The walk goes one name at a time: a reparse point is told only there.
OpenResult open_folder_without_links(const HostPath&) { return {UniqueFd(), ENOSYS}; }

// A folder the walk holds is held only while a walk uses it (held_folder):
// no second descriptor outlives it, so every walk goes from the root again.
OpenResult duplicate(int) { return {UniqueFd(), ENOSYS}; }

StateResult state_in(int folder, const std::string& name) { return state_by_path(path_in(folder, name), false); }

StateResult state_at(const HostPath& path, bool follow_link)
{
    return path.empty() ? StateResult{{}, ENOENT} : state_by_path(wide(path.text), follow_link);
}

bool name_exists(const HostPath& path)
{
    if (path.empty())
        return false;
    if (is_device_name(path.text))
        return true;
    return GetFileAttributesW(wide(path.text).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileError access_error_in(int folder, const std::string& name, Permission permission)
{
    std::wstring path;
    if (name == ".") {
        if (const OpenHandle* opened = find_handle(folder))
            path = opened->path;
    } else {
        path = path_in(folder, name);
    }
    if (path.empty())
        return {EBADF};
    if (is_device_name(narrow(path)))
        return {0};
    switch (permission) {
    case Permission::write_as_real_user: {
        // The read-only attribute is what keeps a file from being written
        // for every user; rights of a user are met when the file is opened.
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return {last_errno()};
        bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        return {read_only ? EACCES : 0};
    }
    case Permission::read_and_write:
    case Permission::add_names:
        break;
    }
    // The system's own check of the rights, by an open that is closed again.
    DWORD rights = permission == Permission::add_names ? FILE_ADD_FILE : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle = CreateFileW(path.c_str(), rights, share_all, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {last_errno()};
    CloseHandle(handle);
    return {0};
}

FileError remove_in(int folder, const std::string& name)
{
    std::wstring path = path_in(folder, name);
    if (path.empty())
        return {EBADF};
    if (is_device_name(name))
        return {EACCES};
    return {DeleteFileW(path.c_str()) ? 0 : last_errno()};
}

FileError remove_file(const HostPath& path)
{
    if (is_device_name(path.text))
        return {EACCES};
    return {DeleteFileW(wide(path.text).c_str()) ? 0 : last_errno()};
}

namespace {

// The paths of a move between two held folders, or why there is no move:
// a folder not held, or a DOS device at either end.
struct MovePaths {
    std::wstring source, target;
    int error = 0;
};
MovePaths move_paths(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name)
{
    MovePaths paths{path_in(from_folder, from_name), path_in(to_folder, to_name)};
    if (paths.source.empty() || paths.target.empty())
        paths.error = EBADF;
    else if (is_device_name(from_name) || is_device_name(to_name))
        paths.error = EACCES;
    return paths;
}

}  // namespace

FileError rename_in(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name)
{
    MovePaths paths = move_paths(from_folder, from_name, to_folder, to_name);
    if (paths.error != 0)
        return {paths.error};
    if (MoveFileExW(paths.source.c_str(), paths.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {0};
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return {errno_from_win32(error)};
    // The target may be held open by a reader: then it steps aside. One
    // that is refused for itself (read-only, a folder) is refused again.
    int aside = replace_setting_aside(paths.source, to_folder, to_name).error;
    return {aside == EACCES || aside == EBUSY ? errno_from_win32(error) : aside};
}

FileError rename_in_new(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name)
{
    MovePaths paths = move_paths(from_folder, from_name, to_folder, to_name);
    if (paths.error != 0)
        return {paths.error};
    // Without REPLACE_EXISTING the move is refused where the name is taken.
    if (MoveFileExW(paths.source.c_str(), paths.target.c_str(), MOVEFILE_WRITE_THROUGH))
        return {0};
    return {errno_from_win32(GetLastError())};
}

FileError cut_file_to(int fd, std::int64_t size)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {EBADF};
    return set_file_end(opened->handle, size);
}

FileError set_times(int fd, FileTime accessed, FileTime modified)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {EBADF};
    FILETIME access_time = filetime_of(accessed), write_time = filetime_of(modified);
    return {SetFileTime(opened->handle, nullptr, &access_time, &write_time) ? 0 : last_errno()};
}

FileError sync_file(int fd, Sync what)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {EBADF};
    if (what == Sync::data) {
        // A handle that cannot be flushed (one only read) is as a pipe is
        // on POSIX.
        int error = FlushFileBuffers(opened->handle) ? 0 : last_errno();
        return {error == EACCES ? EINVAL : error};
    }
    if (opened->writable)
        return {FlushFileBuffers(opened->handle) ? 0 : last_errno()};
    // A flush needs write access; what it flushes is the file's, whichever
    // handle wrote it.
    HANDLE writer = ReOpenFile(opened->handle, GENERIC_WRITE, share_all, 0);
    if (writer == INVALID_HANDLE_VALUE)
        return {last_errno()};
    int error = FlushFileBuffers(writer) ? 0 : last_errno();
    CloseHandle(writer);
    return {error};
}

// The system writes a folder's names through itself.
void sync_folder(int) {}

// The system's cache writes behind by itself.
void start_writeback(int, std::int64_t, std::int64_t) {}

ReadResult read_some(int fd, void* buffer, std::size_t size)
{
    OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {0, EBADF};
    ReadResult read = read_handle_at(opened->handle, buffer, size, opened->position);
    opened->position += static_cast<std::int64_t>(read.count);
    return read;
}

ReadResult read_at(int fd, void* buffer, std::size_t size, std::int64_t offset)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {0, EBADF};
    auto* p = static_cast<unsigned char*>(buffer);
    ReadResult out;
    while (out.count < size) {
        ReadResult read =
            read_handle_at(opened->handle, p + out.count, size - out.count, offset + static_cast<std::int64_t>(out.count));
        out.error = read.error;
        if (read.count == 0)
            break;
        out.count += read.count;
    }
    return out;
}

FileError write_all(int fd, const void* buffer, std::size_t size)
{
    OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {EBADF};
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        WriteResult put = write_handle_at(opened->handle, p + done, size - done, opened->position);
        opened->position += static_cast<std::int64_t>(put.count);
        done += put.count;
        if (put.error != 0)
            return {put.error};
        if (put.count == 0)
            return {EIO};
    }
    return {0};
}

WriteResult write_at(int fd, const void* buffer, std::size_t size, std::int64_t offset)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {0, EBADF};
    return write_handle_at(opened->handle, buffer, size, offset);
}

OpenResult open_scratch(bool in_memory)
{
    // A temporary file that the system deletes with its last handle, kept
    // in memory as far as the cache goes: the same either way here.
    static_cast<void>(in_memory);
    OpenResult out;
    wchar_t folder[MAX_PATH + 2];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH + 1) {
        out.error = length == 0 ? last_errno() : ENAMETOOLONG;
        return out;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        swprintf(name, 64, L"zelk-%08lx-%08lx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(GetTickCount() + 7919u * ++counter));
        std::wstring path = joined_path(folder, name);
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share_all, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            out.error = errno_from_win32(error);
            return out;
        }
        out.fd.reset(opened_descriptor(handle, path, false, true));
        return out;
    }
    out.error = EEXIST;
    return out;
}

// A share that lost a file reports it as gone, or as a failed read.
int stale_handle_reason() { return 0; }

HostPath real_path(const HostPath& path)
{
    HANDLE handle = CreateFileW(wide(path.text).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> buffer(1024);
    DWORD got = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (got >= buffer.size()) {
        buffer.resize(got + 1);
        got = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (got == 0 || got >= buffer.size())
        return {};
    return HostPath(narrow(without_long_prefix(std::wstring(buffer.data(), got))));
}

// Windows keeps no table of mounts.
std::string mount_table() { return {}; }

}  // namespace zelk::host
