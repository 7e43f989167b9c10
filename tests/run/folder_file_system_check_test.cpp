// zelk --check's line on the data folder's file system, for the mounts that
// nodes on several machines must know about.
#include <gtest/gtest.h>

#include "run/folder_file_system_check.h"

namespace zelk::test {
namespace {

// The level follows from the mount's options as well as its type: an nfs4 mount with
// local_lock=none is fine, while nfs with nolock draws a warning because its locks stay on one
// machine.
TEST(DataFolderFileSystem, NamesTheFileSystemAndWarnsWhereNodesOnSeveralMachinesLoseCalls)
{
    // Ends each warning; the two lines at level ok must come without it.
    const std::string see = "; see \"Nodes on several machines\" in the README";
    struct Case {
        FolderFileSystem fs;
        CheckLevel level;
        // Compared as a whole, so any change of wording in the check has to be made here too.
        std::string text;
    } cases[] = {
        {{"ext4", "/", "rw"}, CheckLevel::ok, "on a ext4 file system (mounted at /)"},
        {{"nfs4", "/srv", "rw,local_lock=none"}, CheckLevel::ok, "on a nfs4 file system (mounted at /srv)"},
        {{"fuse.sshfs", "/srv/gt", "rw"},
         CheckLevel::warning,
         "on a fuse.sshfs file system (mounted at /srv/gt), which passes no lock between machines: nodes on "
         "other machines sharing it would count calls over each other's" + see},
        {{"fuse.glusterfs", "/mnt/vol", "rw"},
         CheckLevel::warning,
         "on a fuse.glusterfs file system (mounted at /mnt/vol): nodes on several machines lose calls unless its "
         "caches are off (the volume's performance.quick-read, stat-prefetch, write-behind and open-behind off, "
         "every mount with --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0 --fopen-keep-cache=off)" +
             see},
        {{"nfs", "/srv", "rw,nolock"},
         CheckLevel::warning,
         "on a nfs file system (mounted at /srv) with its locks kept on this machine (nolock or local_lock=): "
         "nodes on other machines sharing it would count calls over each other's" + see},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs.type);
        // The folder is the same for every case and lies below the mount point: it must come back
        // unchanged in `path`, while the text names the mount point, such as /srv.
        CheckItem item = folder_file_system_item(HostPath("/srv/gt/lan/"), c.fs);
        EXPECT_EQ(item.level, c.level);
        EXPECT_EQ(item.item, "data folder");
        EXPECT_EQ(item.path, "/srv/gt/lan/");
        EXPECT_EQ(item.text, c.text);
    }
}

}  // namespace
}  // namespace zelk::test
