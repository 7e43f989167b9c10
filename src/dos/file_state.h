// What the program needs to know of a file on the host, in a record of its
// own so that no header above the platform's files depends on the system's.
#pragma once
#include <cstdint>
#include <optional>

namespace zelk {

enum class FileKind { missing, plain, folder, link, other };

struct FileTime {
    std::int64_t seconds = 0;  // since 1970
    long nanoseconds = 0;
};

// Whose a file is and who may change it, in POSIX's own numbers. Windows
// has none of them (its owners are SIDs and its rights a security
// descriptor's, asked for by host_rights.h when a rule needs them): there
// the record has no value, never numbers made up for it.
struct PosixOwnership {
    unsigned mode = 0;  // permission bits, with the set-id and sticky bits (07777)
    unsigned owner = 0;
    unsigned group = 0;
};

struct FileState {
    FileKind kind = FileKind::missing;
    // Nobody may write it by what the file itself says: no write permission
    // bit at all on POSIX, the read-only attribute on Windows.
    bool read_only = false;
    std::optional<PosixOwnership> posix;
    unsigned long links = 0;
    std::int64_t size = 0;
    // The file's identity: the device and inode on POSIX, the volume's
    // serial number and the file index on Windows.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileTime accessed;
    FileTime modified;

    bool exists() const { return kind != FileKind::missing; }
};

inline bool same_file(const FileState& a, const FileState& b) { return a.device == b.device && a.inode == b.inode; }

}  // namespace zelk
