// Reads and writes at a given offset on Windows handles: every read and
// write of the descriptors names its offset, so that the system's own file
// position is never what a read at an offset moves.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "dos/file_result.h"

namespace zelk::host {

// One read of at most `size` bytes at `offset`: 0 bytes at the end.
ReadResult read_handle_at(HANDLE handle, void* buffer, std::size_t size, std::int64_t offset);
// One write at `offset`.
WriteResult write_handle_at(HANDLE handle, const void* buffer, std::size_t size, std::int64_t offset);
// The file cut (or grown) to `size` bytes.
FileError set_file_end(HANDLE handle, std::int64_t size);

}  // namespace zelk::host
