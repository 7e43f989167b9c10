// The caller who has just logged off, as GTUSER.BBS names them.
#pragma once

#include <string>

namespace zelk {

class DosTextFile;

inline constexpr int caller_name_size = 32;  // at most 30 characters and a NUL

// Fills `name` with the caller's first and last name; ends the program with
// exit code 1 when GTUSER.BBS cannot be opened.
char* read_caller_name(char (&name)[caller_name_size]);

// gt_dir's GTUSER.BBS.
std::string caller_file_path();

// The name as read_caller_name takes it from GTUSER.BBS, opened.
char* take_caller_name(DosTextFile& file, char (&name)[caller_name_size]);

}  // namespace zelk
