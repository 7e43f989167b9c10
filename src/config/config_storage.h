// The configuration kept at the tail of the program's own file: a line feed,
// the marker "Config!" and the 267-byte record.
#pragma once
#include <string>

#include "config/config_record.h"

namespace zelk {

inline constexpr int config_tail_size = 1 + 7 + static_cast<int>(sizeof(ConfigRecord));  // 275

// The program's own executable file, kept by the entry before anything else.
void set_program_path(std::string path);
const std::string& program_path();

// 0: the record was read from the program file; 1: no stored configuration
// (the record is left as it was). A program file that cannot be opened ends
// the program with exit code 2 after "Fatal Error Reading Configuration".
int load_config(ConfigRecord& record, const std::string& path);
inline int load_config() { return load_config(config(), program_path()); }

struct SaveResult {
    bool ok;
    std::string reason;  // why not, when !ok
};

// Writes the record into the program file. A running program cannot be
// written in place, so the file is replaced whole: a copy with the new tail
// is written beside it, given the original's mode, owner and times, flushed
// and renamed over it. On any failure the program file is left untouched.
SaveResult save_config(const ConfigRecord& record, const std::string& path);
inline SaveResult save_config() { return save_config(config(), program_path()); }

}  // namespace zelk
