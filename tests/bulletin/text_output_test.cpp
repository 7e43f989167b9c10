// Bulletins are replaced whole: through links, keeping the file's mode, never
// leaving a temporary file or a half-written bulletin behind.
#include "dos/text_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"

namespace zelk {
namespace {

using namespace test;

// The mask drops the file-type bits and keeps the permission, set-id and sticky ones, so the
// result compares with plain octal numbers such as 0640. stat follows links, so for a link this is
// the mode of the file it names.
mode_t mode_of(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// umask hands back the mask it replaces, which is how the old one is caught and later restored.
// The mask belongs to the whole process, so one left behind would change the modes of files made
// by later tests.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
    mode_t old;
};

TEST(DosTextOutput, WritesLineFeedsAsCrLfAndOtherBytesUnchanged)
{
    Board board;
    DosTextOutput out;
    ASSERT_TRUE(out.open("B:\\OUT.TXT"));
    // The length is given because the text holds a zero byte, where a view of the bare literal
    // would end.
    out.write(std::string_view("a\nb\x1B\xDB\r\0z\n", 9));
    out.put('\n');
    out.repeat('-', 3);
    EXPECT_TRUE(out.commit());
    // Sixteen bytes: the nine written gain a carriage return before each of two line feeds (11),
    // the single line feed becomes two bytes (13) and the dashes add three. The carriage return
    // already in the text stays alone.
    EXPECT_EQ(read_file(board.file("OUT.TXT")), std::string("a\r\nb\x1B\xDB\r\0z\r\n\r\n---", 16));
}

TEST(DosTextOutput, NothingChangesUntilCommitAndAbandonLeavesTheOldFile)
{
    Board board;
    write_file(board.file("OUT.TXT"), "old");
    {
        DosTextOutput out;
        ASSERT_TRUE(out.open("B:\\OUT.TXT"));
        out.write(std::string(40000, 'n'));  // more than one buffer
        EXPECT_EQ(read_file(board.file("OUT.TXT")), "old");
        out.abandon();
    }
    EXPECT_EQ(read_file(board.file("OUT.TXT")), "old");
    {
        DosTextOutput out;  // dropped without a commit
        ASSERT_TRUE(out.open("B:\\OUT.TXT"));
        out.write("new");
    }
    EXPECT_EQ(read_file(board.file("OUT.TXT")), "old");
    EXPECT_EQ(names_in(board.dir.path()), std::set<std::string>{"OUT.TXT"});
}

TEST(DosTextOutput, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    Board board;
    // A new file starts from 0666 less the bits of the mask: without 022 that is 0644, without 077
    // it is 0600.
    struct Case {
        mode_t mask;
        mode_t expected;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
    for (const Case& c : cases) {
        ScopedUmask mask(c.mask);
        ::unlink(board.file("NEW.TXT").c_str());
        DosTextOutput out;
        ASSERT_TRUE(out.open("B:\\NEW.TXT"));
        out.write("x");
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(mode_of(board.file("NEW.TXT")), c.expected) << std::oct << c.mask;
    }

    // Under this mask a newly made file would be 0644, so the modes below come out right only if
    // the old file's mode is carried over.
    ScopedUmask mask(022);
    for (mode_t mode : {0640, 0604, 0666, 0755}) {
        write_file(board.file("OLD.TXT"), "old");
        ::chmod(board.file("OLD.TXT").c_str(), mode);
        DosTextOutput out;
        ASSERT_TRUE(out.open("B:\\OLD.TXT"));
        out.write("new");
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(mode_of(board.file("OLD.TXT")), mode) << std::oct << mode;
        EXPECT_EQ(read_file(board.file("OLD.TXT")), "new");
    }
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"NEW.TXT", "OLD.TXT"}));
}

// Another node showing the bulletin keeps reading the old contents whole.
TEST(DosTextOutput, AReaderOfTheOldFileKeepsItsWholeContents)
{
    Board board;
    write_file(board.file("OUT.TXT"), "old contents");
    // Opened before the commit, so it stays on the old file. Had the new text been written into
    // that same file, this reader would meet it.
    FILE* reader = std::fopen(board.file("OUT.TXT").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    DosTextOutput out;
    ASSERT_TRUE(out.open("B:\\OUT.TXT"));
    out.write("new");
    ASSERT_TRUE(out.commit());
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, reader), 12u);
    EXPECT_STREQ(text, "old contents");
    std::fclose(reader);
    EXPECT_EQ(read_file(board.file("OUT.TXT")), "new");
}

TEST(DosTextOutput, ALinkedBulletinUpdatesTheFileItNames)
{
    Board board;
    ::mkdir(board.file("real").c_str(), 0777);
    write_file(board.file("real/today.txt"), "old");
    ASSERT_EQ(::symlink("real/today.txt", board.file("HOP.TXT").c_str()), 0);   // relative
    ASSERT_EQ(::symlink(board.file("HOP.TXT").c_str(), board.file("TODAY.TXT").c_str()), 0);  // absolute
    ASSERT_EQ(::symlink("real/fresh.txt", board.file("FRESH.TXT").c_str()), 0);  // names nothing yet
    ::chmod(board.file("real/today.txt").c_str(), 0640);

    for (const char* name : {"B:\\TODAY.TXT", "B:\\FRESH.TXT"}) {
        DosTextOutput out;
        ASSERT_TRUE(out.open(name));
        out.write("new");
        EXPECT_TRUE(out.commit());
    }
    struct stat st;
    // lstat looks at the link itself. A finished file renamed over the link's own name would show
    // up here as a plain file.
    for (const char* link : {"TODAY.TXT", "HOP.TXT", "FRESH.TXT"}) {
        ASSERT_EQ(::lstat(board.file(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(read_file(board.file("real/today.txt")), "new");
    EXPECT_EQ(read_file(board.file("real/fresh.txt")), "new");
    EXPECT_EQ(mode_of(board.file("real/today.txt")), 0640u);
    EXPECT_EQ(names_in(board.file("real")), (std::set<std::string>{"fresh.txt", "today.txt"}));
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"FRESH.TXT", "HOP.TXT", "TODAY.TXT", "real"}));
}

TEST(DosTextOutput, LinksInACircleAndNamesThatAreNoPlainFileAreLeftAlone)
{
    Board board;
    ASSERT_EQ(::symlink("B.TXT", board.file("A.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("A.TXT", board.file("B.TXT").c_str()), 0);
    ::mkdir(board.file("DIR").c_str(), 0777);
    // Opening a pipe for writing normally waits for a reader, and there is none here, so such an
    // open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(board.file("PIPE").c_str(), 0666), 0);
    for (const char* name : {"B:\\A.TXT", "B:\\DIR", "B:\\PIPE", "Q:\\X.TXT", "B:\\NO\\X.TXT"}) {
        DosTextOutput out;
        EXPECT_FALSE(out.open(name)) << name;
        // A commit after a refused open has to report failure as well.
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"A.TXT", "B.TXT", "DIR", "PIPE"}));
    EXPECT_TRUE(names_in(board.file("DIR")).empty());
}

// A full disk is simulated by a file-size limit: the write fails midway.
TEST(DosTextOutput, AFailedWriteLeavesThePreviousBulletinInPlace)
{
    Board board;
    std::string log;
    for (int i = 0; i < 400; ++i)
        log += caller("CALLER " + std::to_string(i), "CITY", 1, 1);
    board.write_log(log);
    Board::set(board.config.today_ascii_path, "B:\\TODAY.TXT");
    Board::set(board.config.today_ansi_path, "B:\\TODAY.ANS");
    write_file(board.file("TODAY.TXT"), "yesterday's run");
    write_file(board.file("TODAY.ANS"), "yesterday's ansi");

    // Going over the limit raises SIGXFSZ, which by default kills the process. Once it is ignored
    // the write returns an error instead, so this comes before the limit is set.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Just the soft limit is lowered: an unprivileged process may raise that again up to the hard
    // limit, which putting old_limit back relies on.
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    write_today_bulletins(board.config, board.data_dir);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(read_file(board.file("TODAY.TXT")), "yesterday's run");
    EXPECT_EQ(read_file(board.file("TODAY.ANS")), "yesterday's ansi");
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"TODAY.ANS", "TODAY.TXT", "ZELK.DAT"}));

    // Without the limit the same run goes through.
    write_today_bulletins(board.config, board.data_dir);
    EXPECT_NE(read_file(board.file("TODAY.TXT")).find("CALLER 399"), std::string::npos);
}

// Runs `body` without the privileges that override file permissions: as the
// user "nobody" in a child process when the tests run as root.
void without_privileges(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    // A child does the work because a root process that gives up its user id this way cannot take
    // it back. The parent stays root for the tests that follow.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. Exit code
        // 3 keeps this failure apart from a failed expectation, which ends in 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // Failures recorded here stay in the child's memory, so the exit status has to carry the
        // verdict to the parent.
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (see its output above)";
}

TEST(DosTextOutput, AFolderWithoutRoomForATemporaryFileGetsTheFileWrittenInPlace)
{
    Board board;
    ::chmod(board.dir.path().c_str(), 0755);
    ::mkdir(board.file("LOCKED").c_str(), 0777);
    // Any bytes of this longer text left over after the in-place write would show in the
    // comparison with the five bytes expected at the end.
    write_file(board.file("LOCKED/OPEN.TXT"), "old contents, longer than the new");
    write_file(board.file("LOCKED/READONLY.TXT"), "kept");
    write_file(board.file("PROTECT.TXT"), "kept too");
    ::chmod(board.file("LOCKED/OPEN.TXT").c_str(), 0666);
    ::chmod(board.file("LOCKED/READONLY.TXT").c_str(), 0444);
    ::chmod(board.file("PROTECT.TXT").c_str(), 0444);
    ::chmod(board.file("LOCKED").c_str(), 0555);
    ::chmod(board.dir.path().c_str(), 0777);

    without_privileges([&] {
        DosTextOutput out;
        ASSERT_TRUE(out.open("B:\\LOCKED\\OPEN.TXT"));
        out.write("new\n");
        EXPECT_TRUE(out.commit());
        // A file the sysop made read-only is not replaced, even where it could be.
        for (const char* name : {"B:\\LOCKED\\READONLY.TXT", "B:\\PROTECT.TXT", "B:\\LOCKED\\NEW.TXT"}) {
            // Each name has its own obstacle: READONLY.TXT is 0444 in a 0555 folder, PROTECT.TXT
            // is 0444 in a 0777 folder, and NEW.TXT would need a new entry in the 0555 folder.
            DosTextOutput skipped;
            EXPECT_FALSE(skipped.open(name)) << name;
        }
    });
    EXPECT_EQ(read_file(board.file("LOCKED/OPEN.TXT")), "new\r\n");
    EXPECT_EQ(read_file(board.file("LOCKED/READONLY.TXT")), "kept");
    EXPECT_EQ(read_file(board.file("PROTECT.TXT")), "kept too");
    EXPECT_EQ(names_in(board.file("LOCKED")), (std::set<std::string>{"OPEN.TXT", "READONLY.TXT"}));
    ::chmod(board.file("LOCKED").c_str(), 0777);
}

}  // namespace
}  // namespace zelk
