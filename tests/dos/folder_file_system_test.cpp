// The mount that holds a folder, found in a mount table written by hand in
// the form of Linux's /proc/self/mountinfo, and what its type means for
// nodes on several machines.
#include <gtest/gtest.h>

#include "dos/folder_file_system.h"

namespace zelk::test {
namespace {

// Looks folders up in a fixed mount table, and in the last test in the running system's own, then
// checks how sharing_fit classes the mount that was found. In each line the fifth field is the
// mount point, and the type and its options follow the lone "-". The lookup hands type, point and
// options on as one value, and the options can decide the class as well as the type.
const char* const table =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro\n"
    "30 22 0:26 / /srv rw,relatime shared:5 - xfs /dev/vdb rw,attr2\n"
    "41 30 0:44 / /srv/gt rw,nosuid,nodev,relatime shared:20 - fuse.sshfs bbs@host:/gt rw,user_id=0,group_id=0\n"
    "42 30 0:45 / /srv/gtx rw,relatime - nfs4 files:/export rw,vers=4.2,hard,proto=tcp,local_lock=none\n"
    "43 30 0:46 / /srv/old rw,relatime - nfs files:/old rw,vers=3,nolock,local_lock=all\n"
    "44 22 0:47 / /mnt/my\\040share rw,relatime - cifs //pc/share rw,vers=3.1.1\n"
    "45 22 0:48 / /mnt/vol rw,relatime - fuse.glusterfs 127.0.0.1:vol rw,default_permissions\n"
    "46 22 0:49 / /mnt/vol rw,relatime - fuse.sshfs other:/x rw\n"  // mounted over the one before
    "47 22 0:50 / /mnt/v4 rw,relatime - nfs4 files:/v4 rw,vers=4.1,local_lock=posix\n";

TEST(FolderFileSystem, TheMountWithTheLongestPointAboveTheFolderHoldsIt)
{
    // /srv/gtlan starts with the text /srv/gt, but no slash follows there, so the next shorter
    // point, /srv, holds it. /mnt/vol stands in the table twice with points of equal length, and
    // the later line wins.
    struct Case {
        const char* folder;
        const char* type;
        const char* point;
        SharingFit fit;
    } cases[] = {
        {"/", "ext4", "/", SharingFit::usual},
        {"/home/bbs", "ext4", "/", SharingFit::usual},
        {"/srv", "xfs", "/srv", SharingFit::usual},
        {"/srv/gt/lan", "fuse.sshfs", "/srv/gt", SharingFit::no_locks},
        {"/srv/gtlan", "xfs", "/srv", SharingFit::usual},  // a name that only begins like a mount point
        {"/srv/gtx/lan", "nfs4", "/srv/gtx", SharingFit::usual},
        {"/srv/old", "nfs", "/srv/old", SharingFit::local_locks},
        {"/mnt/my share/data", "cifs", "/mnt/my share", SharingFit::usual},
        {"/mnt/vol/lan", "fuse.sshfs", "/mnt/vol", SharingFit::no_locks},
        {"/mnt/v4", "nfs4", "/mnt/v4", SharingFit::local_locks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The table spells the space in "my share" as \040, the octal form mountinfo uses, while
        // the folder asked for has a plain space.
        std::optional<FolderFileSystem> fs = folder_file_system_in(table, HostPath(c.folder));
        ASSERT_TRUE(fs);
        EXPECT_EQ(fs->type, c.type);
        EXPECT_EQ(fs->mount_point, c.point);
        EXPECT_EQ(sharing_fit(*fs), c.fit);
    }
    EXPECT_FALSE(folder_file_system_in("", HostPath("/srv")));
    // Without the "-" field there is no telling where the type stands, so the line gives no
    // result.
    EXPECT_FALSE(folder_file_system_in("41 30 0:44 / /srv/gt rw shared:20\n", HostPath("/srv/gt"))) << "no type";
    EXPECT_FALSE(folder_file_system_in(table, HostPath("relative/folder")));
}

TEST(FolderFileSystem, GlusterFsNeedsItsSettings)
{
    // In the table a later mount hides the glusterfs line, so its class is checked here on a value
    // built by hand.
    EXPECT_EQ(sharing_fit({"fuse.glusterfs", "/mnt/vol", "rw"}), SharingFit::needs_settings);
    EXPECT_EQ(sharing_fit({"ext4", "/", "rw"}), SharingFit::usual);
    EXPECT_EQ(sharing_fit({"nfs4", "/n", "rw,local_lock=none"}), SharingFit::usual);
    EXPECT_EQ(sharing_fit({"nfs4", "/n", "rw,local_lock=flock"}), SharingFit::local_locks);
}

TEST(FolderFileSystem, ThisMachinesTableNamesTheRootsFileSystem)
{
    std::optional<FolderFileSystem> fs = folder_file_system(HostPath("/"));
    if (!fs)
        GTEST_SKIP() << "this system has no /proc/self/mountinfo";
    // Only a mount at "/" can hold "/", so the point is known on any machine, while the type is
    // not.
    EXPECT_EQ(fs->mount_point, "/");
    EXPECT_FALSE(fs->type.empty());
}

}  // namespace
}  // namespace zelk::test
