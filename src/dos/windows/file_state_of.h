// What an opened handle or a path is, in the portable record. Owners and
// rights are SIDs and access lists here, none of POSIX's numbers: the record
// has none (FileState::posix is empty), and the rules ask host_rights.h.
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
