#include "dos/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/file_lock.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;
using test::write_file;

// Only a plain file is a file: anything else under a board file's name is
// refused at once (a FIFO without a writer would otherwise wait for ever),
// for every way the program opens its files.
TEST(OpenHostFile, OnlyAPlainFileOpensAndItIsLeftBlocking)
{
    TempDir dir;
    test::write_file(dir.file("PLAIN"), "data");
    ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(dir.file("DIR").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("ZERO").c_str()), 0);

    struct Case {
        const char* name;
        int error;  // 0: opens
    } cases[] = {{"PLAIN", 0}, {"FIFO", ENXIO}, {"ZERO", ENXIO}, {"DIR", EISDIR}};
    const int ways[] = {O_RDONLY, O_RDWR, O_RDWR | O_CREAT};
    for (const Case& c : cases) {
        for (int flags : ways) {
            if (c.error == EISDIR && flags != O_RDONLY)
                continue;  // the kernel refuses a directory for writing by itself
            SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
            errno = 0;
            int fd = open_host_file(dir.file(c.name), flags, 0666);
            if (c.error) {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(errno, c.error);
                continue;
            }
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads must wait as on any plain file";
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            char buffer[8];
            EXPECT_EQ(::read(fd, buffer, sizeof buffer), 4);
            ::close(fd);
        }
    }
    EXPECT_EQ(dos_open_read(dir.file("FIFO")), -1);
    EXPECT_EQ(open_locked(dir.file("FIFO"), LockKind::exclusive).status, LockedOpen::failed);
    EXPECT_EQ(open_locked(dir.file("ZERO"), LockKind::exclusive).status, LockedOpen::failed);
    DosTextFile text;
    EXPECT_FALSE(text.open(dir.file("FIFO")));
}

// A set-aside log left as a link (one pointing nowhere too) is still a
// name in use, found in any case, and deleting it takes the link, never
// what it points to.
TEST(DosFileExists, AnyNameInUseCountsAndDeleteTakesALinkItself)
{
    TempDir dir;
    write_file(dir.file("TARGET"), "kept");
    write_file(dir.file("zelk.old"), "log");
    ASSERT_EQ(::symlink("NOWHERE", dir.file("DANGLING").c_str()), 0);
    ASSERT_EQ(::symlink("TARGET", dir.file("LINK").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("FOLDER").c_str(), 0777), 0);

    for (const char* name : {"ZELK.OLD", "DANGLING", "LINK", "FOLDER"})
        EXPECT_TRUE(dos_file_exists(dir.file(name))) << name;
    EXPECT_FALSE(dos_file_exists(dir.file("MISSING")));
    EXPECT_FALSE(dos_file_exists("Q:\\ZELK.OLD")) << "a drive without a setting names nothing";

    EXPECT_TRUE(dos_delete(dir.file("LINK")));
    EXPECT_TRUE(dos_delete(dir.file("DANGLING")));
    EXPECT_TRUE(dos_delete(dir.file("ZELK.OLD")));
    for (const char* name : {"LINK", "DANGLING", "ZELK.OLD"})
        EXPECT_FALSE(dos_file_exists(dir.file(name))) << name;
    EXPECT_EQ(test::read_file(dir.file("TARGET")), "kept");
    EXPECT_FALSE(dos_delete(dir.file("MISSING")));
}

TEST(DosTextFile, ReadsCrLfAsOneLineFeedAndStopsAtCtrlZ)
{
    TempDir dir;
    write_file(dir.file("T.TXT"), "ab\r\ncd\rx\n\x1Atail");
    DosTextFile f;
    ASSERT_TRUE(f.open(dir.file("T.TXT")));
    std::string got;
    for (int c; (c = f.get()) >= 0;)
        got += static_cast<char>(c);
    EXPECT_EQ(got, "ab\ncd\rx\n");
}

TEST(DosTextFile, ReadsLongLinesInPiecesOfTheGivenSize)
{
    TempDir dir;
    write_file(dir.file("T.TXT"), std::string(100, 'a') + "\r\nLR=x\r\n");
    DosTextFile f;
    ASSERT_TRUE(f.open(dir.file("T.TXT")));
    std::string piece;
    std::vector<std::string> pieces;
    while (f.read_piece(piece, 78))
        pieces.push_back(piece);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::string(78, 'a'));
    EXPECT_EQ(pieces[1], std::string(22, 'a') + "\n");
    EXPECT_EQ(pieces[2], "LR=x\n");
}

}  // namespace
}  // namespace zelk
