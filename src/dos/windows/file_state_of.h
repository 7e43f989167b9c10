// What an opened handle or a path is, in the portable record. Windows has
// no owners or permission bits of that kind: the mode is made from the
// read-only attribute, and every file belongs to user 0, who is the running
// user.
#pragma once
#include <windows.h>

#include <string>

#include "dos/file_result.h"

namespace zelk::host {

StateResult state_of_handle(HANDLE handle);
// A DOS device name (NUL, COM1): there in every folder, and no plain file.
FileState device_state();

FileTime file_time(const FILETIME& time);
FILETIME filetime_of(FileTime time);

}  // namespace zelk::host
