// A locked board file is read and written through a descriptor opened after
// the lock was had, while the lock stays with the one it was taken on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

bool same_inode(int a, int b)
{
    struct stat sa {}, sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TEST(OpenLocked, TheLockedFileIsOpenedAgainOnceTheLockIsHeld)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAT"), "abc");
    for (LockKind kind : {LockKind::shared, LockKind::exclusive}) {
        SCOPED_TRACE(kind == LockKind::shared ? "shared" : "exclusive");
        LockedFile held = open_locked(DosPath(dir.file("ZELK.DAT")), kind);
        ASSERT_EQ(held.status, LockedOpen::locked);
        ASSERT_TRUE(held.fresh);
        EXPECT_NE(held.fresh.get(), held.fd.get());
        EXPECT_TRUE(same_inode(held.fresh.get(), held.fd.get()));
        // Opened as the lock's kind: written only under an exclusive lock.
        EXPECT_EQ(::pwrite(held.fresh.get(), "x", 1, 3) == 1, kind == LockKind::exclusive);
        // The lock stays with the first descriptor: another open file of
        // this process is refused a lock in its way.
        int other = ::open(dir.file("ZELK.DAT").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        EXPECT_FALSE(lock_whole_file(other, LockKind::exclusive, std::chrono::milliseconds(0)));
        ::close(other);
    }
}

TEST(OpenLocked, AStaleHandleIsOpenedOnceMoreOnlyWhileThePathNamesTheLockedFile)
{
    TempDir dir;
    const std::string path = dir.file("ZELK.DAT");
    write_file(path, "abc");
    LockedFile held = open_locked(DosPath(path), LockKind::exclusive);
    ASSERT_EQ(held.status, LockedOpen::locked);

    OpenResult again = reopen_locked(DosPath(path), held.fd.get(), LockKind::exclusive);
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_TRUE(same_inode(again.fd.get(), held.fd.get()));

    write_file(dir.file("NEW"), "new");
    ASSERT_EQ(std::rename(dir.file("NEW").c_str(), path.c_str()), 0);
    OpenResult replaced = reopen_locked(DosPath(path), held.fd.get(), LockKind::exclusive);
    EXPECT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.error, ESTALE);
    EXPECT_TRUE(stale_handle(ESTALE));
    EXPECT_FALSE(stale_handle(EIO));
    EXPECT_FALSE(stale_handle(0));

    ASSERT_EQ(::unlink(path.c_str()), 0);
    OpenResult gone = reopen_locked(DosPath(path), held.fd.get(), LockKind::exclusive);
    EXPECT_FALSE(gone.ok());
    EXPECT_EQ(gone.error, ESTALE) << "the locked file is gone from its name";
}

}  // namespace
}  // namespace zelk::test
