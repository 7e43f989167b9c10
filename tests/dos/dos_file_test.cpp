/*
 * Runs the opening, lookup, deletion and text reading of board files against real entries that
 * each test makes in its own temporary folder. The plain-file rule is tried on host::open_file
 * first, then through open_dos_file, open_locked and DosTextFile. Names given as a DosPath go
 * through host_path before a host call, which is where letter case is matched and a drive is
 * mapped. The text tests read one character at a time or in pieces of bounded length, and both see
 * CR LF as a single line feed.
 */
#include "dos/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/board_files.h"
#include "dos/file_lock.h"
#include "dos/host_files.h"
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
    // The link is followed to a character device, so the ENXIO expected below is about what the
    // name leads to. A read of this one would never reach an end.
    ASSERT_EQ(::symlink("/dev/zero", dir.file("ZERO").c_str()), 0);

    struct Case {
        const char* name;
        int error;  // 0: opens
    } cases[] = {{"PLAIN", 0}, {"FIFO", ENXIO}, {"ZERO", ENXIO}, {"DIR", EISDIR}};
    struct Way {
        const char* name;
        host::Access access;
        bool create;
    } ways[] = {{"read", host::Access::read, false},
                {"read and write", host::Access::read_write, false},
                {"read, write, create", host::Access::read_write, true}};
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            if (c.error == EISDIR && way.access != host::Access::read)
                continue;  // the kernel refuses a directory for writing by itself
            SCOPED_TRACE(std::string(c.name) + " " + way.name);
            host::OpenRequest request;
            request.access = way.access;
            request.create = way.create;
            OpenResult opened = host::open_file(HostPath(dir.file(c.name)), request);
            if (c.error) {
                EXPECT_FALSE(opened.ok());
                EXPECT_EQ(opened.error, c.error);
                continue;
            }
            ASSERT_TRUE(opened.ok());
            int fd = opened.fd.get();
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads must wait as on any plain file";
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            char buffer[8];
            // Four bytes are the whole of "data". The third way asks for create on a file that is
            // already there, so this also shows that create does not empty it.
            EXPECT_EQ(::read(fd, buffer, sizeof buffer), 4);
        }
    }
    EXPECT_FALSE(open_dos_file(DosPath(dir.file("FIFO"))).ok());
    EXPECT_EQ(open_locked(DosPath(dir.file("FIFO")), LockKind::exclusive).status, LockedOpen::failed);
    EXPECT_EQ(open_locked(DosPath(dir.file("ZERO")), LockKind::exclusive).status, LockedOpen::failed);
    DosTextFile text;
    EXPECT_FALSE(text.open(DosPath(dir.file("FIFO"))).ok());
}

// A set-aside log left as a link (one pointing nowhere too) is still a
// name in use, found in any case, and deleting it takes the link, never
// what it points to.
TEST(DosFileExists, AnyNameInUseCountsAndDeleteTakesALinkItself)
{
    TempDir dir;
    write_file(dir.file("TARGET"), "kept");
    // Made in lower case and looked up below as ZELK.OLD, so both the lookup and the removal have
    // to find it by ignoring case.
    write_file(dir.file("zelk.old"), "log");
    ASSERT_EQ(::symlink("NOWHERE", dir.file("DANGLING").c_str()), 0);
    ASSERT_EQ(::symlink("TARGET", dir.file("LINK").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("FOLDER").c_str(), 0777), 0);

    for (const char* name : {"ZELK.OLD", "DANGLING", "LINK", "FOLDER"})
        EXPECT_TRUE(host::name_exists(host_path(DosPath(dir.file(name))))) << name;
    EXPECT_FALSE(host::name_exists(host_path(DosPath(dir.file("MISSING")))));
    // Holds only while the environment has no ZELK_DRIVE_Q; host_path then gives an empty name.
    EXPECT_FALSE(host::name_exists(host_path(DosPath("Q:\\ZELK.OLD")))) << "a drive without a setting names nothing";

    EXPECT_EQ(host::remove_file(host_path(DosPath(dir.file("LINK")))).error, 0);
    EXPECT_EQ(host::remove_file(host_path(DosPath(dir.file("DANGLING")))).error, 0);
    EXPECT_EQ(host::remove_file(host_path(DosPath(dir.file("ZELK.OLD")))).error, 0);
    for (const char* name : {"LINK", "DANGLING", "ZELK.OLD"})
        EXPECT_FALSE(host::name_exists(host_path(DosPath(dir.file(name))))) << name;
    // LINK pointed here, so a removal that followed it would have taken this file.
    EXPECT_EQ(test::read_file(dir.file("TARGET")), "kept");
    EXPECT_NE(host::remove_file(host_path(DosPath(dir.file("MISSING")))).error, 0);
}

// CR LF becomes one line feed, while the CR before x and the bare line feed after it come through
// unchanged. Byte 0x1A ends the text, so "tail" is never returned.
TEST(DosTextFile, ReadsCrLfAsOneLineFeedAndStopsAtCtrlZ)
{
    TempDir dir;
    write_file(dir.file("T.TXT"), "ab\r\ncd\rx\n\x1Atail");
    DosTextFile f;
    ASSERT_TRUE(f.open(DosPath(dir.file("T.TXT"))).ok());
    std::string got;
    for (int c; (c = f.get()) >= 0;)
        got += static_cast<char>(c);
    EXPECT_EQ(got, "ab\ncd\rx\n");
}

// A line of 100 characters read by 78 gives 78, then the remaining 22 with the line feed. Only the
// piece that finishes a line carries "\n", which tells a cut line from a whole one.
TEST(DosTextFile, ReadsLongLinesInPiecesOfTheGivenSize)
{
    TempDir dir;
    write_file(dir.file("T.TXT"), std::string(100, 'a') + "\r\nLR=x\r\n");
    DosTextFile f;
    ASSERT_TRUE(f.open(DosPath(dir.file("T.TXT"))).ok());
    std::vector<std::string> pieces;
    while (std::optional<std::string> piece = f.read_piece(78))
        pieces.push_back(*piece);
    // The line feed that ends the file is not followed by an empty fourth piece.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::string(78, 'a'));
    EXPECT_EQ(pieces[1], std::string(22, 'a') + "\n");
    EXPECT_EQ(pieces[2], "LR=x\n");
}

}  // namespace
}  // namespace zelk
