#include "dos/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos/dos_file.h"
#include "dos/host_files.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::file_exists;
using test::read_file;
using test::TempDir;
using test::write_file;

// A folder anyone may add names to, as /tmp is: "" when it cannot be made.
std::string public_folder_in(const TempDir& dir)
{
    std::string shared = dir.file("public");
    if (::mkdir(shared.c_str(), 0777) != 0 || ::chmod(shared.c_str(), 01777) != 0)
        return {};
    return shared;
}

TEST(SetAside, TheFileTakesTheNewNameOverAnOldOne)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAT"), "today");
    write_file(dir.file("ZELK.OLD"), "older");
    ASSERT_EQ(move_board_file(HostPath(dir.file("ZELK.DAT")), HostPath(dir.file("ZELK.OLD"))).error, 0);
    EXPECT_FALSE(file_exists(dir.file("ZELK.DAT")));
    EXPECT_EQ(read_file(dir.file("ZELK.OLD")), "today");

    EXPECT_EQ(move_board_file(HostPath(dir.file("ZELK.DAT")), HostPath(dir.file("ZELK.OLD"))).error, ENOENT);
    EXPECT_EQ(read_file(dir.file("ZELK.OLD")), "today");
}

// A folder reached through another user's link in a folder others may write
// is not the board's: nothing in it is moved.
TEST(SetAside, NotThroughAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link owned by another user";
    TempDir dir;
    std::string shared = public_folder_in(dir);
    ASSERT_FALSE(shared.empty());
    ASSERT_EQ(::mkdir(dir.file("victim").c_str(), 0700), 0);
    write_file(dir.file("victim/ZELK.DAT"), "root's own");
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), (shared + "/board").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/board").c_str(), 65534, 65534), 0);

    EXPECT_EQ(move_board_file(HostPath(shared + "/board/ZELK.DAT"), HostPath(shared + "/board/ZELK.OLD")).error, ELOOP);
    EXPECT_EQ(read_file(dir.file("victim/ZELK.DAT")), "root's own");
    EXPECT_FALSE(file_exists(dir.file("victim/ZELK.OLD")));
}

// Walks to files of one folder start from the folder the first walk
// reached: the link rule still holds at the last name, and a walk after
// forget_walked_folders() (a lost network handle) reaches whatever folder is
// at the path now.
TEST(FindWritePlace, AFolderWalkedToOnceStillRefusesALinkOfAnotherUserAndIsForgottenOnRequest)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link owned by another user";
    TempDir dir;
    std::string shared = public_folder_in(dir);
    ASSERT_FALSE(shared.empty());
    write_file(shared + "/ZELK.DAT", "x");
    write_file(dir.file("secret"), "root's own");
    WritePlace first = find_write_place(HostPath(shared + "/ZELK.DAT"));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.name, "ZELK.DAT");

    ASSERT_EQ(::symlink(dir.file("secret").c_str(), (shared + "/TODAY.ASC").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/TODAY.ASC").c_str(), 65534, 65534), 0);
    WritePlace link = find_write_place(HostPath(shared + "/TODAY.ASC"));
    EXPECT_FALSE(link.ok());
    EXPECT_TRUE(link.refused_link);
    EXPECT_EQ(link.error, ELOOP);

    ASSERT_EQ(::rename(shared.c_str(), dir.file("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    forget_walked_folders();
    WritePlace again = find_write_place(HostPath(shared + "/ZELK.DAT"));
    ASSERT_TRUE(again.ok());
    struct stat held {}, now {};
    ASSERT_EQ(::fstat(again.dir.get(), &held), 0);
    ASSERT_EQ(::stat(shared.c_str(), &now), 0);
    EXPECT_EQ(held.st_ino, now.st_ino);
}

// Temporaries in the folder of a replacement: one that no open file holds is
// what a killed run left, and goes; one its writer holds (a write lock while
// it writes, a read lock once it has closed its writing descriptor and is
// about to rename) stays.
TEST(FileReplacement, RemovesOnlyTemporariesThatNobodyHolds)
{
    TempDir dir;
    struct Left {
        const char* name;
        int open_flags;
        short lock;  // F_UNLCK: not held
        bool stays;
    } left[] = {
        {".ZELK0000000A.TMP", O_RDONLY, F_UNLCK, false},
        {".ZELK0000000B.TMP", O_RDWR, F_WRLCK, true},
        {".ZELK0000000C.TMP", O_RDONLY, F_RDLCK, true},
    };
    std::vector<int> holders;
    for (const Left& l : left) {
        write_file(dir.file(l.name), "part of a file");
        int fd = ::open(dir.file(l.name).c_str(), l.open_flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (l.lock != F_UNLCK) {
            struct flock lock {};
            lock.l_type = l.lock;
            lock.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        }
        holders.push_back(fd);
    }
    ::close(holders[0]);
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(HostPath(dir.file("BULLETIN.TXT")), ReplaceOptions{}), ReplaceStart::ready);
    ASSERT_EQ(host::write_all(replacement.fd(), "new", 3).error, 0);
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(read_file(dir.file("BULLETIN.TXT")), "new");
    for (const Left& l : left)
        EXPECT_EQ(file_exists(dir.file(l.name)), l.stays) << l.name;
    for (std::size_t i = 1; i < holders.size(); ++i)
        ::close(holders[i]);
}

}  // namespace
}  // namespace zelk
