// How an operation that makes nothing says whether it worked, on its own
// so that the descriptor's close can say it too (file_result.h has the
// outcomes that carry what was made).
#pragma once

namespace zelk {

// The system's reason for the failure, taken at the call that failed; 0
// when it worked.
struct [[nodiscard]] FileError {
    int error = 0;
    bool ok() const { return error == 0; }
};

}  // namespace zelk
