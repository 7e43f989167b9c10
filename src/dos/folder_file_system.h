// The file system that holds a folder, as the system's mount table names it
// (fuse.glusterfs, fuse.sshfs, nfs4, cifs, ext4, ...), and what that means
// for nodes on several machines sharing the folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_path.h"

namespace zelk {

struct FolderFileSystem {
    std::string type;         // as the mount table names it
    std::string mount_point;  // where the mount that holds the folder is
    std::string options;      // the file system's own options (NFS: nolock, local_lock=...)
};

// The mount of a Linux mountinfo text (/proc/self/mountinfo) that holds
// `folder`, an absolute path without links: the one with the longest mount
// point that is the folder or a folder above it, the last of those mounted
// where several share one point. nullopt when none does.
std::optional<FolderFileSystem> folder_file_system_in(std::string_view mountinfo, const HostPath& folder);

// The file system of `folder` on this machine, where the system says; the
// folder's links are followed first.
std::optional<FolderFileSystem> folder_file_system(const HostPath& folder);

enum class SharingFit {
    usual,           // nothing known against it
    no_locks,        // passes no lock between machines: nodes elsewhere count over each other
    needs_settings,  // passes locks, but caches reads unless set up as the README says
    local_locks,     // NFS mounted with nolock or local_lock=: locks stay on this machine
};

SharingFit sharing_fit(const FolderFileSystem& file_system);

}  // namespace zelk
