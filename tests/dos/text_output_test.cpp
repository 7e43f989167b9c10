// Text files such as the bulletins are replaced whole: through links,
// keeping the file's mode, never leaving a temporary file or a half-written
// file behind.
#include "dos/text_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "support/child_setup.h"
#include "support/drive_b.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using namespace test;

// Writes text through DosTextOutput on a drive B: that stands for a temporary folder, then
// inspects that folder for contents, modes, links and leftover names. A successful write goes
// through open, the writing calls and commit, in that order, while a refused target already fails
// at open. Normally the old file stays under its name until commit; where the folder takes no new
// names, the file itself is opened and written in place. Those cases need a user bound by
// permission bits, so they run in a child process when the tests run as root.
mode_t mode_of(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask belongs to the whole process, so the old one is put back on leaving the scope, also
// when a failed ASSERT returns from the test early.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
    mode_t old;
};

TEST(DosTextOutput, WritesLineFeedsAsCrLfAndOtherBytesUnchanged)
{
    DriveB drive;
    DosTextOutput out;
    ASSERT_TRUE(out.open(DosPath("B:\\OUT.TXT")).ok());
    // The length is given because the text holds a zero byte, at which a view made from the bare
    // literal would end.
    out.write(std::string_view("a\nb\x1B\xDB\r\0z\n", 9));
    out.put('\n');
    out.repeat('-', 3);
    EXPECT_TRUE(out.commit().ok());
    // 9 + 1 + 3 bytes went in, and each of the three line feeds gained a CR, which makes 16. The
    // lone CR before the zero byte gains nothing.
    EXPECT_EQ(read_file(drive.file("OUT.TXT")), std::string("a\r\nb\x1B\xDB\r\0z\r\n\r\n---", 16));
}

TEST(DosTextOutput, NothingChangesUntilCommitAndAbandonLeavesTheOldFile)
{
    DriveB drive;
    write_file(drive.file("OUT.TXT"), "old");
    {
        DosTextOutput out;
        ASSERT_TRUE(out.open(DosPath("B:\\OUT.TXT")).ok());
        out.write(std::string(40000, 'n'));  // more than one buffer
        EXPECT_EQ(read_file(drive.file("OUT.TXT")), "old");
        out.abandon();
    }
    EXPECT_EQ(read_file(drive.file("OUT.TXT")), "old");
    {
        DosTextOutput out;  // dropped without a commit
        ASSERT_TRUE(out.open(DosPath("B:\\OUT.TXT")).ok());
        out.write("new");
    }
    EXPECT_EQ(read_file(drive.file("OUT.TXT")), "old");
    // Neither the abandoned output nor the dropped one may leave a second name in the folder.
    EXPECT_EQ(names_in(drive.dir.path()), std::set<std::string>{"OUT.TXT"});
}

TEST(DosTextOutput, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    DriveB drive;
    struct Case {
        // A new file gets 0666 less the bits of the mask: 022 leaves 0644, and 077 leaves 0600.
        mode_t mask;
        mode_t expected;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
    for (const Case& c : cases) {
        ScopedUmask mask(c.mask);
        ::unlink(drive.file("NEW.TXT").c_str());
        DosTextOutput out;
        ASSERT_TRUE(out.open(DosPath("B:\\NEW.TXT")).ok());
        out.write("x");
        ASSERT_TRUE(out.commit().ok());
        EXPECT_EQ(mode_of(drive.file("NEW.TXT")), c.expected) << std::oct << c.mask;
    }

    // This mask would cut 0666 down to 0644, so a replaced file that still has 0666 shows that the
    // old mode was carried over and not made afresh.
    ScopedUmask mask(022);
    for (mode_t mode : {0640, 0604, 0666, 0755}) {
        write_file(drive.file("OLD.TXT"), "old");
        ::chmod(drive.file("OLD.TXT").c_str(), mode);
        DosTextOutput out;
        ASSERT_TRUE(out.open(DosPath("B:\\OLD.TXT")).ok());
        out.write("new");
        ASSERT_TRUE(out.commit().ok());
        EXPECT_EQ(mode_of(drive.file("OLD.TXT")), mode) << std::oct << mode;
        EXPECT_EQ(read_file(drive.file("OLD.TXT")), "new");
    }
    EXPECT_EQ(names_in(drive.dir.path()), (std::set<std::string>{"NEW.TXT", "OLD.TXT"}));
}

// Another node showing the bulletin keeps reading the old contents whole.
TEST(DosTextOutput, AReaderOfTheOldFileKeepsItsWholeContents)
{
    DriveB drive;
    write_file(drive.file("OUT.TXT"), "old contents");
    // Opened before the commit but read only after it, so the stream's own buffer cannot hide a
    // change to the file beneath.
    FILE* reader = std::fopen(drive.file("OUT.TXT").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    DosTextOutput out;
    ASSERT_TRUE(out.open(DosPath("B:\\OUT.TXT")).ok());
    out.write("new");
    ASSERT_TRUE(out.commit().ok());
    // Zeroed and longer than the 12 bytes expected, so the text read ends in a zero for the string
    // comparison.
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, reader), 12u);
    EXPECT_STREQ(text, "old contents");
    std::fclose(reader);
    EXPECT_EQ(read_file(drive.file("OUT.TXT")), "new");
}

TEST(DosTextOutput, ALinkedBulletinUpdatesTheFileItNames)
{
    DriveB drive;
    ::mkdir(drive.file("real").c_str(), 0777);
    write_file(drive.file("real/today.txt"), "old");
    ASSERT_EQ(::symlink("real/today.txt", drive.file("HOP.TXT").c_str()), 0);   // relative
    // TODAY.TXT leads to HOP.TXT and that to real/today.txt, so two links must be followed, the
    // second one relative to the folder it lies in.
    ASSERT_EQ(::symlink(drive.file("HOP.TXT").c_str(), drive.file("TODAY.TXT").c_str()), 0);  // absolute
    ASSERT_EQ(::symlink("real/fresh.txt", drive.file("FRESH.TXT").c_str()), 0);  // names nothing yet
    ::chmod(drive.file("real/today.txt").c_str(), 0640);

    for (const char* name : {"B:\\TODAY.TXT", "B:\\FRESH.TXT"}) {
        DosTextOutput out;
        ASSERT_TRUE(out.open(DosPath(name)).ok());
        out.write("new");
        EXPECT_TRUE(out.commit().ok());
    }
    struct stat st;
    for (const char* link : {"TODAY.TXT", "HOP.TXT", "FRESH.TXT"}) {
        // lstat looks at the link itself; stat would follow it and could not tell a kept link from
        // one replaced by a plain file.
        ASSERT_EQ(::lstat(drive.file(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(read_file(drive.file("real/today.txt")), "new");
    EXPECT_EQ(read_file(drive.file("real/fresh.txt")), "new");
    EXPECT_EQ(mode_of(drive.file("real/today.txt")), 0640u);
    // Both the links' folder and the folder of the real files are listed, as a temporary file
    // could be left in either.
    EXPECT_EQ(names_in(drive.file("real")), (std::set<std::string>{"fresh.txt", "today.txt"}));
    EXPECT_EQ(names_in(drive.dir.path()), (std::set<std::string>{"FRESH.TXT", "HOP.TXT", "TODAY.TXT", "real"}));
}

TEST(DosTextOutput, LinksInACircleAndNamesThatAreNoPlainFileAreLeftAlone)
{
    DriveB drive;
    ASSERT_EQ(::symlink("B.TXT", drive.file("A.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("A.TXT", drive.file("B.TXT").c_str()), 0);
    ::mkdir(drive.file("DIR").c_str(), 0777);
    // Opening a pipe for writing normally waits for a reader, and there is none here, so the pipe
    // has to be refused without such a wait.
    ASSERT_EQ(::mkfifo(drive.file("PIPE").c_str(), 0666), 0);
    // In order: a circle of links, a folder, a pipe, a drive with no folder set up, and a file in
    // a folder that does not exist.
    for (const char* name : {"B:\\A.TXT", "B:\\DIR", "B:\\PIPE", "Q:\\X.TXT", "B:\\NO\\X.TXT"}) {
        DosTextOutput out;
        EXPECT_FALSE(out.open(DosPath(name)).ok()) << name;
        // A commit after a refused open must fail too, so that a caller who checks only the commit
        // still learns of it.
        EXPECT_FALSE(out.commit().ok());
    }
    EXPECT_EQ(names_in(drive.dir.path()), (std::set<std::string>{"A.TXT", "B.TXT", "DIR", "PIPE"}));
    EXPECT_TRUE(names_in(drive.file("DIR")).empty());
}

// Runs `body` without the privileges that override file permissions: as the
// user "nobody" in a child process when the tests run as root.
void without_privileges(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Failures noted in the child stay in the child's memory, so they come back to the parent as
    // the result of the function.
    EXPECT_TRUE(as_user(Identity{}, [&] {
        body();
        return !::testing::Test::HasFailure();
    })) << "the unprivileged part failed (see its output above)";
}

TEST(DosTextOutput, AFolderWithoutRoomForATemporaryFileGetsTheFileWrittenInPlace)
{
    DriveB drive;
    ::chmod(drive.dir.path().c_str(), 0755);
    ::mkdir(drive.file("LOCKED").c_str(), 0777);
    // The old text is the longer one, so a write in place that did not cut the file short would
    // leave its tail behind "new".
    write_file(drive.file("LOCKED/OPEN.TXT"), "old contents, longer than the new");
    write_file(drive.file("LOCKED/READONLY.TXT"), "kept");
    write_file(drive.file("PROTECT.TXT"), "kept too");
    ::chmod(drive.file("LOCKED/OPEN.TXT").c_str(), 0666);
    ::chmod(drive.file("LOCKED/READONLY.TXT").c_str(), 0444);
    ::chmod(drive.file("PROTECT.TXT").c_str(), 0444);
    ::chmod(drive.file("LOCKED").c_str(), 0555);
    ::chmod(drive.dir.path().c_str(), 0777);

    without_privileges([&] {
        DosTextOutput out;
        // The folder's mode 0555 forbids new names in it, but the file's own 0666 still lets
        // anyone write to it.
        ASSERT_TRUE(out.open(DosPath("B:\\LOCKED\\OPEN.TXT")).ok());
        out.write("new\n");
        EXPECT_TRUE(out.commit().ok());
        // A file the sysop made read-only is not replaced, even where it could be.
        for (const char* name : {"B:\\LOCKED\\READONLY.TXT", "B:\\PROTECT.TXT", "B:\\LOCKED\\NEW.TXT"}) {
            // PROTECT.TXT lies in a folder open to everyone, where a replacement would succeed, so
            // only its own mode 0444 can be the ground for refusal. NEW.TXT does not exist and
            // cannot be created in LOCKED.
            DosTextOutput skipped;
            EXPECT_FALSE(skipped.open(DosPath(name)).ok()) << name;
        }
    });
    EXPECT_EQ(read_file(drive.file("LOCKED/OPEN.TXT")), "new\r\n");
    EXPECT_EQ(read_file(drive.file("LOCKED/READONLY.TXT")), "kept");
    EXPECT_EQ(read_file(drive.file("PROTECT.TXT")), "kept too");
    EXPECT_EQ(names_in(drive.file("LOCKED")), (std::set<std::string>{"OPEN.TXT", "READONLY.TXT"}));
    ::chmod(drive.file("LOCKED").c_str(), 0777);
}

// The descriptor this process holds open on `path`, found by what the
// system names it; -1 when there is none.
int descriptor_of(const std::string& path)
{
    std::error_code failed;
    // The links in /proc/self/fd name files by their resolved path, so the wanted path is resolved
    // too before they are compared.
    std::string wanted = std::filesystem::canonical(path, failed).string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        // A descriptor whose link cannot be read is passed over, and the search goes on with the
        // next.
        std::error_code unreadable;
        std::filesystem::path target = std::filesystem::read_symlink(entry.path(), unreadable);
        if (!unreadable && target.string() == wanted)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A file written in place is only written once it is closed: some file
// systems report a full disk or a lost server at the close alone. A close
// that fails is a failed bulletin, never one that is told as put in place.
TEST(DosTextOutput, AFileWrittenInPlaceWhoseCloseFailsIsNotPutInPlace)
{
    DriveB drive;
    ::chmod(drive.dir.path().c_str(), 0755);
    ::mkdir(drive.file("LOCKED").c_str(), 0777);
    write_file(drive.file("LOCKED/OPEN.TXT"), "old");
    ::chmod(drive.file("LOCKED/OPEN.TXT").c_str(), 0666);
    ::chmod(drive.file("LOCKED").c_str(), 0555);
    ::chmod(drive.dir.path().c_str(), 0777);

    without_privileges([&] {
        DosTextOutput out;
        ASSERT_TRUE(out.open(DosPath("B:\\LOCKED\\OPEN.TXT")).ok());
        // Has to come between open and commit, while the output holds the file open, and in the
        // same process, as descriptors are looked up for the caller alone.
        int fd = descriptor_of(drive.file("LOCKED/OPEN.TXT"));
        ASSERT_GE(fd, 0) << "the file written in place is open";
        // The close fails as the system's own would: the descriptor is gone.
        ASSERT_EQ(::close(fd), 0);
        FileError committed = out.commit();
        EXPECT_FALSE(committed.ok());
        // The failure must also carry a system error number, not just the fact that it failed.
        EXPECT_NE(committed.error, 0);
    });
    ::chmod(drive.file("LOCKED").c_str(), 0777);
}

}  // namespace
}  // namespace zelk
