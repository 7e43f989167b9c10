// What a file operation gives back: the result, or the system's reason for
// the failure, taken at the call that failed. Nothing below the run leaves
// its reason in errno for a caller to find.
#pragma once
#include <cstddef>
#include <optional>

#include "dos/file_error.h"
#include "dos/file_state.h"
#include "dos/unique_fd.h"

namespace zelk {

struct OpenResult {
    UniqueFd fd;
    int error = 0;  // the system's reason, when !fd
    // The file as the open itself found it, where it looked (a file kept
    // only if plain): the callers need not ask the system again.
    std::optional<FileState> state = std::nullopt;
    bool ok() const { return static_cast<bool>(fd); }
};

struct StateResult {
    FileState state;
    int error = 0;
    bool ok() const { return error == 0; }
};

// A count short of what was asked with error 0 is the end of the file.
struct ReadResult {
    std::size_t count = 0;
    int error = 0;
};

// What one write took: a count short of what was asked with error 0 is a
// write the system cut short (the disk full, the file-size limit).
struct WriteResult {
    std::size_t count = 0;
    int error = 0;
};

}  // namespace zelk
