/*
 * Answers questions about files by path or descriptor, and does writes at an offset, cuts and
 * flushes on descriptors, through the Win32 API. The path questions mostly fetch a state first and
 * then read its kind. Writes, cuts and flushes look the descriptor up in the handle table on each
 * call, give EBADF for one it does not hold, and otherwise report 0 or an errno value. Yes-or-no
 * questions have no room for a reason, so they fold a failure into the answer.
 */
#include "dos/board_files.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/host_rights.h"
#include "dos/windows/device_names.h"
#include "dos/windows/file_io.h"
#include "dos/windows/file_state_of.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/wide_text.h"
#include "dos/windows/win32_error.h"

namespace zelk {
namespace {

HANDLE handle_of(int fd)
{
    const host::OpenHandle* opened = host::find_handle(fd);
    return opened ? opened->handle : INVALID_HANDLE_VALUE;
}

// The file a path names, followed through links; a DOS device counts as
// there and no plain file.
StateResult followed(const std::string& host) { return host.empty() ? StateResult{{}, ENOENT} : host::state_at_path(host); }

// "C:\BBS\..." for "\\?\C:\BBS\...", "\\server\..." for "\\?\UNC\server\...".
std::wstring without_long_prefix(const std::wstring& path)
{
    // The longer prefix is tested first because the shorter one matches it too: "\\?\UNC\server\x"
    // would otherwise come out as "UNC\server\x". Its 8 characters go and the two leading
    // backslashes are put back.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

}  // namespace

bool is_folder(const std::string& host)
{
    StateResult st = followed(host);
    return st.ok() && st.state.kind == FileKind::folder;
}

bool is_plain_file(const std::string& host)
{
    StateResult st = followed(host);
    return st.ok() && st.state.kind == FileKind::plain;
}

// Every failure to read the state answers false, not only a missing name, so false does not prove
// that the name is free.
bool host_name_taken(const std::string& host) { return followed(host).ok(); }

bool is_other_than_plain_file(const std::string& host)
{
    StateResult st = followed(host);
    return st.ok() && st.state.kind != FileKind::plain;
}

bool others_may_write_folder_of(const std::string& host)
{
    std::size_t cut = host.find_last_of("/\\");
    // The separator is kept: "C:\A.TXT" gives "C:\", the root, where "C:" would mean the current
    // folder of that drive.
    std::string dir = cut == std::string::npos ? std::string(".") : host.substr(0, cut + 1);
    OpenResult opened = host::open_root(dir);
    StateResult folder = opened.ok() ? host::state_of(opened.fd.get()) : StateResult{{}, opened.error};
    // A folder that cannot be opened or read counts as one others may write, so doubt falls on the
    // careful side.
    return !folder.ok() || host::others_may_add({folder.state, opened.fd.get()});
}

OpenFileFacts open_file_facts(int fd)
{
    StateResult st = host::state_of(fd);
    if (!st.ok())
        return OpenFileFacts{st.error, 0, 0};
    return OpenFileFacts{0, static_cast<long long>(st.state.size), st.state.links};
}

bool names_open_file(const std::string& host, int fd)
{
    if (host.empty())
        return false;
    // A descriptor on a device or a pipe is turned down before the name is looked at, as only
    // files and folders are compared by identity.
    StateResult by_fd = host::state_of(fd);
    if (!by_fd.ok() || by_fd.state.kind == FileKind::other)
        return false;
    // The name itself, not what a link there points to.
    std::size_t cut = host.find_last_of("/\\");
    OpenResult folder = host::open_root(cut == std::string::npos ? std::string_view() : std::string_view(host).substr(0, cut + 1));
    if (!folder.ok())
        return false;
    StateResult by_name = host::state_in(folder.fd.get(), cut == std::string::npos ? host : host.substr(cut + 1));
    return by_name.ok() && same_file(by_name.state, by_fd.state);
}

int remove_host_file(const std::string& host) { return host::remove_file(host); }

// Goes on after a short write until all is out. If 300 of 1000 bytes at offset 50 are put, the
// next turn writes 700 at 350. On an error the bytes already put stay in the file, and their count
// is not told.
int write_all_at(int fd, const void* data, std::size_t size, long long offset)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        std::size_t put = 0;
        int error = host::write_handle_at(handle, bytes + done, size - done, offset + static_cast<long long>(done), put);
        if (error != 0)
            return error;
        // Without this a call that succeeds but puts nothing would keep the loop turning for ever.
        if (put == 0)
            return EIO;
        done += put;
    }
    return 0;
}

// Makes a single attempt and never continues a short write: it is reported as a full disk, though
// the part that was put remains in the file.
int write_once_at(int fd, const void* data, std::size_t size, long long offset)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    std::size_t put = 0;
    if (int error = host::write_handle_at(handle, data, size, offset, put); error != 0)
        return error;
    return put == size ? 0 : ENOSPC;
}

int cut_file_to(int fd, long long size)
{
    HANDLE handle = handle_of(fd);
    return handle == INVALID_HANDLE_VALUE ? EBADF : host::set_file_end(handle, size);
}

int flush_file_data(int fd)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    int error = FlushFileBuffers(handle) ? 0 : host::last_errno();
    // A handle that cannot be flushed (one only read) is no failure, as a
    // pipe is none on POSIX.
    return error == EINVAL || error == EACCES ? 0 : error;
}

std::string running_program_file()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A name that does not fit is cut and the buffer's full size returned, so only a result
        // below that size is a whole name.
        DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0)
            return {};
        if (got < buffer.size())
            return host::narrow(std::wstring_view(buffer.data(), got));
        // Doubling from 260 passes 16640 and reaches 33280, more than the longest path Windows
        // allows, so a name still cut there is given up.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string real_path_or_same(const std::string& path)
{
    // Opening the path follows its links, and the handle then tells the final name. Backup
    // semantics let a folder be opened as well, and asking for attributes only, with all sharing
    // allowed, keeps clear of programs that have the file open.
    HANDLE handle = CreateFileW(host::wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::vector<wchar_t> buffer(1024);
    DWORD got = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size it needs instead of a length, so the
    // second call gets that much and one more.
    if (got >= buffer.size()) {
        buffer.resize(got + 1);
        got = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    // The name may have changed or grown between the two calls, so the second result is checked
    // again before the buffer is read.
    if (got == 0 || got >= buffer.size())
        return path;
    return host::narrow(without_long_prefix(std::wstring(buffer.data(), got)));
}

// Windows runs any program file it is asked to; there are no run rights
// of the POSIX kind to check.
bool is_runnable_file(const std::string& path) { return is_plain_file(path); }

// No signal ends a process for its file size on Windows.
void ignore_file_size_limit_signal() {}

// The C library's text mode puts the CR before each LF, and only that: no
// code page conversion, which _O_U8TEXT would do.
void end_standard_stream_lines_as_the_system_does()
{
    _setmode(_fileno(stdout), _O_TEXT);
    _setmode(_fileno(stderr), _O_TEXT);
}

void write_to_standard_error(const char* text, std::size_t size)
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A program started without a standard error has nowhere to write, and the text is dropped.
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    // In pieces, a CR before each LF: no memory may be taken here.
    DWORD written = 0;
    std::size_t from = 0;
    // "a\nb" goes out as "a", CR LF and, after the loop, "b". Text must come with bare line feeds:
    // a CR already there would be doubled.
    for (std::size_t at = 0; at < size; ++at) {
        if (text[at] != '\n')
            continue;
        WriteFile(error, text + from, static_cast<DWORD>(at - from), &written, nullptr);
        WriteFile(error, "\r\n", 2, &written, nullptr);
        from = at + 1;
    }
    if (from < size)
        WriteFile(error, text + from, static_cast<DWORD>(size - from), &written, nullptr);
}

}  // namespace zelk
