// The descriptors of the portable code on Windows: small ints standing for
// the handles opened here, each with the path it was opened by, since the
// system opens names by path and not within an opened folder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace zelk::host {

struct OpenHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;  // none for a device name, never opened
    std::wstring path;                     // as opened, from the root
    bool folder = false;
    bool device = false;    // a DOS device name (NUL, COM1): looked at, never opened
    bool writable = false;  // opened with write access
    std::int64_t position = 0;  // the file position of read_some and write_all
    int lock = 0;               // 0 none, 1 shared, 2 exclusive: the token lock held
    // The volume's serial number, taken when the handle is added: an open
    // file never leaves its volume (a move to another is a copy), and wine
    // reports 0 for a handle whose file was renamed meanwhile.
    DWORD volume = 0;
};

// The token byte a lock is taken on: far past any data (2^62), since a lock
// on Windows keeps other handles from reading and writing the bytes it covers.
inline constexpr DWORD token_lock_offset_high = 0x40000000;

// A new descriptor for `opened`.
int add_handle(const OpenHandle& opened);
// The handle record of a descriptor, or nullptr. Valid until the descriptor
// is closed.
OpenHandle* find_handle(int fd);

// `name` in the folder opened as `folder`; empty when `folder` is none.
std::wstring path_in(int folder, const std::string& name);
// `base` and `name` with one separator between.
std::wstring joined_path(const std::wstring& base, const std::wstring& name);

}  // namespace zelk::host
