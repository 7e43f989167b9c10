// The system's reasons for a failure, as numbers and as the words a sysop
// reads. The words are the program's own for the reasons its file work can
// meet, so that a line on standard error reads the same on every system the
// program is built for; any other reason is put as the C library puts it.
#pragma once
#include <cerrno>
#include <string>

// Reasons that some C libraries have no name for; the numbers are the ones
// that Linux gives them, and no other reason of those libraries has them.
#ifndef ESTALE
#define ESTALE 116
#endif
#ifndef EDQUOT
#define EDQUOT 122
#endif

namespace zelk {

// "No such file or directory" for ENOENT; never empty.
const char* system_error_text(int error);

}  // namespace zelk
