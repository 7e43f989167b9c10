// The caller who has just logged off, as GTUSER.BBS names them.
#pragma once

namespace zelk {

inline constexpr int caller_name_size = 32;  // at most 30 characters and a NUL

// Fills `name` with the caller's first and last name; ends the program with
// exit code 1 when GTUSER.BBS cannot be opened.
char* read_caller_name(char (&name)[caller_name_size]);

}  // namespace zelk
