/*
 * Builds the board check's line about the file system under the data folder. The lookup by folder
 * hands what it finds to the formatter, which grades it by sharing_fit: one fit gives an ok line,
 * the others a warning that names the risk to calls counted from several machines.
 */
#include "run/folder_file_system_check.h"

namespace zelk {

CheckItem folder_file_system_item(const HostPath& folder, const FolderFileSystem& fs)
{
    const std::string on = "on a " + fs.type + " file system (mounted at " + fs.mount_point + ")";
    const std::string see = "; see \"Nodes on several machines\" in the README";
    // Each warning case returns its own item; only `usual` breaks out to the ok line below, which
    // carries no pointer to the README.
    switch (sharing_fit(fs)) {
    case SharingFit::usual:
        break;
    case SharingFit::no_locks:
        return {CheckLevel::warning, "data folder", folder.text,
                on + ", which passes no lock between machines: nodes on other machines sharing it would count "
                     "calls over each other's" + see};
    case SharingFit::needs_settings:
        return {CheckLevel::warning, "data folder", folder.text,
                on + ": nodes on several machines lose calls unless its caches are off (the volume's "
                     "performance.quick-read, stat-prefetch, write-behind and open-behind off, every mount with "
                     "--attribute-timeout=0 --entry-timeout=0 --negative-timeout=0 --fopen-keep-cache=off)" + see};
    case SharingFit::local_locks:
        return {CheckLevel::warning, "data folder", folder.text,
                on + " with its locks kept on this machine (nolock or local_lock=): nodes on other machines "
                     "sharing it would count calls over each other's" + see};
    }
    return {CheckLevel::ok, "data folder", folder.text, on};
}

std::optional<CheckItem> data_folder_file_system(const HostPath& folder)
{
    std::optional<FolderFileSystem> fs = folder_file_system(folder);
    // Unknown is kept apart from ok: the caller gets no item at all.
    if (!fs)
        return std::nullopt;
    return folder_file_system_item(folder, *fs);
}

}  // namespace zelk
