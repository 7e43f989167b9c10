// The reasons of Win32 failures as the errno values the portable code
// tells and words.
#pragma once
#include <windows.h>

namespace zelk::host {

// The errno value for a Win32 error code; 0 for none, EIO for those that
// have no nearer meaning.
int errno_from_win32(DWORD error);
// The same for the thread's last error, taken at once.
int last_errno();

}  // namespace zelk::host
