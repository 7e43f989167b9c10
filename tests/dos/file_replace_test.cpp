#include "dos/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::file_exists;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(SetAside, TheFileTakesTheNewNameOverAnOldOne)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAT"), "today");
    write_file(dir.file("ZELK.OLD"), "older");
    ASSERT_TRUE(set_aside(dir.file("ZELK.DAT"), dir.file("ZELK.OLD")));
    EXPECT_FALSE(file_exists(dir.file("ZELK.DAT")));
    EXPECT_EQ(read_file(dir.file("ZELK.OLD")), "today");

    errno = 0;
    EXPECT_FALSE(set_aside(dir.file("ZELK.DAT"), dir.file("ZELK.OLD")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(read_file(dir.file("ZELK.OLD")), "today");
}

// A folder reached through another user's link in a folder others may write
// is not the board's: nothing in it is moved.
TEST(SetAside, NotThroughAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link owned by another user";
    TempDir dir;
    std::string shared = dir.file("public");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(dir.file("victim").c_str(), 0700), 0);
    write_file(dir.file("victim/ZELK.DAT"), "root's own");
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), (shared + "/board").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/board").c_str(), 65534, 65534), 0);

    errno = 0;
    EXPECT_FALSE(set_aside(shared + "/board/ZELK.DAT", shared + "/board/ZELK.OLD"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(read_file(dir.file("victim/ZELK.DAT")), "root's own");
    EXPECT_FALSE(file_exists(dir.file("victim/ZELK.OLD")));
}

}  // namespace
}  // namespace zelk
