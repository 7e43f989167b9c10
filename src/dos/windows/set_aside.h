// Replacing a file that others hold open. The system will not rename over
// a file while any handle of it is open (a reader on another node, the
// running program's own file), though it lets that file be renamed: the
// old file steps aside under "<name>.old-<process>-<n>", the new one takes
// its name, and the old one is deleted, which the system does once its last
// handle goes. A copy that cannot be deleted (a program still running) is
// left for remove_set_aside_program_files at a later start.
//
// A network folder may report a move as failed that took place (its reply
// lost): each step is checked against the names before it counts as failed,
// so that the old file is never left under its set-aside name alone.
#pragma once
#include <windows.h>

#include <string>

#include "dos/file_error.h"

namespace zelk::host {

// MoveFileExW, or a stand-in for it.
using MoveFile = BOOL(WINAPI*)(LPCWSTR from, LPCWSTR to, DWORD flags);

// Moves the file at `source` to `to` in the opened folder `folder`, the
// plain file there set aside as above; on a failure the old file is back
// under its name.
FileError replace_setting_aside(const std::wstring& source, int folder, const std::string& to,
                                MoveFile move = MoveFileExW);

}  // namespace zelk::host
