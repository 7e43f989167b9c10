// Which files the writer touches: "NONE" paths, unwritable paths, the log
// opened or not, deleted or not, and what it reads from each record.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "support/held_log.h"

namespace zelk {
namespace {

using namespace test;

// Counts the opens of one file while it is watched.
class OpenWatch {
public:
    // The file must already exist, since a watch cannot be set on a missing path. Opens made
    // before the watch is set are not counted, so the tests write the log first.
    explicit OpenWatch(const std::string& path)
    {
        // Non-blocking, so that the read in opens() fails once the queue is empty; a blocking
        // descriptor would hang a test that expects no opens.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0);
    }
    ~OpenWatch() { ::close(fd_); }
    // Reading takes the events off the queue, so a call gives the opens since the call before it,
    // not a running total.
    int opens()
    {
        // The bytes are read in place as inotify_event structures, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        // One read can return several events. Each is a fixed header followed by len bytes of
        // name, so the inner step adds both; a fixed step could land inside a name.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN)
                    ++count;
        return count;
    }

private:
    int fd_ = -1;
};

// One caller with 120 calls in all and 1 today: the total is the third argument and today's count
// the fourth.
const std::string some_log = caller_record("JOHN SMITH", "SPRINGFIELD", 120, 1);

TEST(BulletinWriter, PathsThatBeginWithNoneAreNotWritten)
{
    // The first four letters decide, in any case and whatever follows them: an extension or a
    // folder separator makes no difference.
    for (const char* none : {"NONE", "none", "NoNe", "NONE.TXT", "none\\today.txt"}) {
        BoardOnDriveB board;
        BoardOnDriveB::set(board.config.today_ascii_path, none);
        // A real path for the other bulletin shows that NONE leaves out its own file and not the
        // whole run.
        BoardOnDriveB::set(board.config.today_ansi_path, "B:\\TODAY.ANS");
        board.write_log(some_log);
        EXPECT_EQ(write_today_bulletins(board.config, DosPath(board.data_dir)).result, BulletinResult::done);
        SCOPED_TRACE(none);
        EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"TODAY.ANS", "ZELK.DAT"}));
        // These are relative names, so they are looked for in the working directory, where a path
        // taken literally could land outside the board.
        EXPECT_FALSE(file_exists("NONE") || file_exists("none") || file_exists("NONE.TXT"));
    }
}

TEST(BulletinWriter, TodayWithBothPathsNoneLeavesTheLogUnopened)
{
    BoardOnDriveB board;
    BoardOnDriveB::set(board.config.today_ascii_path, "NONE");
    BoardOnDriveB::set(board.config.today_ansi_path, "none.ans");
    board.write_log(some_log);
    // Set after write_log(), whose own open of the file would otherwise be counted.
    OpenWatch watch(board.log_file());
    EXPECT_EQ(write_today_bulletins(board.config, DosPath(board.data_dir)).result, BulletinResult::done);
    EXPECT_EQ(watch.opens(), 0);
    EXPECT_EQ(names_in(board.dir.path()), std::set<std::string>{"ZELK.DAT"});

    // The watch does see the writer's opens once a bulletin is configured.
    BoardOnDriveB::set(board.config.today_ascii_path, "B:\\TODAY.TXT");
    write_today_bulletins(board.config, DosPath(board.data_dir));
    // Without this second run a watch that sees nothing would pass the zero check above. The exact
    // number of opens is left to the next test.
    EXPECT_GE(watch.opens(), 1);
}

TEST(BulletinWriter, TheLogIsReadOnceForEachBulletinAndNeverChanged)
{
    BoardOnDriveB board;
    BoardOnDriveB::set(board.config.today_ascii_path, "B:\\TODAY.TXT");
    board.write_log(some_log);
    OpenWatch watch(board.log_file());
    write_today_bulletins(board.config, DosPath(board.data_dir));
    // The opens are counted before read_file() below opens the log itself, which would make it 2.
    EXPECT_EQ(watch.opens(), 1);
    EXPECT_EQ(read_file(board.log_file()), some_log);
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"TODAY.TXT", "ZELK.DAT"}));
}

// The log is the change of day's, which deletes it once the bulletins are
// written: the writer leaves it.
TEST(BulletinWriter, YesterdayWritesWhatIsConfiguredAndLeavesTheHeldLog)
{
    // What each run should leave in the folder. The result defaults to done, so just the case that
    // must report otherwise names one.
    struct Case {
        const char* ascii;
        const char* ansi;
        std::set<std::string> left;
        BulletinResult result = BulletinResult::done;
    } cases[] = {
        {"B:\\Y.TXT", "B:\\Y.ANS", {"Y.TXT", "Y.ANS", "ZELK.DAT"}},
        {"NONE", "B:\\Y.ANS", {"Y.ANS", "ZELK.DAT"}},
        {"NONE", "none", {"ZELK.DAT"}},
        {"B:\\NO\\SUCH\\DIR.TXT", "NONE", {"ZELK.DAT"}},  // no such folder: left out, as NONE is
        // A folder under the bulletin's name cannot be written: the turn
        // keeps the log for a later try.
        {"B:\\NO\\SUCH\\DIR.TXT", "B:\\", {"ZELK.DAT"}, BulletinResult::not_all_written},
    };
    for (const Case& c : cases) {
        // A new board for each case, so that a bulletin from an earlier case cannot stand in for
        // one that was not written.
        BoardOnDriveB board;
        BoardOnDriveB::set(board.config.yesterday_ascii_path, c.ascii);
        BoardOnDriveB::set(board.config.yesterday_ansi_path, c.ansi);
        board.write_log(some_log);
        // Yesterday's writer is given the log file itself, while today's is given the folder and
        // finds ZELK.DAT in it.
        EXPECT_EQ(write_yesterday_from(board.config, board.data_dir, board.log_file()).result, c.result);
        SCOPED_TRACE(std::string(c.ascii) + " " + c.ansi);
        EXPECT_EQ(names_in(board.dir.path()), c.left);
    }
}

TEST(BulletinWriter, YesterdayLeavesALogThatCannotBeOpenedAlone)
{
    BoardOnDriveB board;
    BoardOnDriveB::set(board.config.yesterday_ascii_path, "B:\\Y.TXT");
    board.config.ascii_bits = '7';
    // A link to nothing: the log cannot be opened, but it could be deleted.
    ASSERT_EQ(::symlink("GONE.DAT", board.log_file().c_str()), 0);
    write_yesterday_from(board.config, board.data_dir, board.log_file());
    struct stat st;
    // lstat looks at the link itself. A plain stat would follow it to GONE.DAT and fail even with
    // the link still in place.
    EXPECT_EQ(::lstat(board.log_file().c_str(), &st), 0);
    // The bulletin is written with its heading although no record could be read.
    EXPECT_NE(read_file(board.file("Y.TXT")).find("For Yesterdays Callers"), std::string::npos);

    // And a missing log: the No Data box, nothing else appears or goes.
    ::unlink(board.log_file().c_str());
    write_file(board.file("OTHER.DAT"), "x");
    write_yesterday_from(board.config, board.data_dir, board.log_file());
    // Y.TXT is still there from the first run, so this list shows that no file came or went, not
    // that the bulletin was written again.
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"OTHER.DAT", "Y.TXT"}));
}

TEST(BulletinWriter, AnUnwritablePathIsSkippedAndTheOtherFileStillWritten)
{
    BoardOnDriveB board;
    ::mkdir(board.file("ADIR").c_str(), 0777);
    // A file inside lets the check below tell an untouched folder from one that was emptied or
    // replaced.
    write_file(board.file("ADIR/KEEP"), "k");
    // In turn: a folder's name, the same with a closing backslash, a missing folder, another drive
    // and an empty path.
    struct Case {
        const char* ascii;
    } cases[] = {{"B:\\ADIR"}, {"B:\\ADIR\\"}, {"B:\\MISSING\\T.TXT"}, {"Q:\\T.TXT"}, {""}};
    for (const Case& c : cases) {
        BoardOnDriveB::set(board.config.today_ascii_path, c.ascii);
        BoardOnDriveB::set(board.config.today_ansi_path, "B:\\TODAY.ANS");
        // All cases share this board because of ADIR. The last round's TODAY.ANS is deleted before
        // the run, or it would hide a bulletin that was not written this time.
        board.write_log(some_log);
        ::unlink(board.file("TODAY.ANS").c_str());
        write_today_bulletins(board.config, DosPath(board.data_dir));
        SCOPED_TRACE(c.ascii);
        EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"ADIR", "TODAY.ANS", "ZELK.DAT"}));
        EXPECT_EQ(names_in(board.file("ADIR")), std::set<std::string>{"KEEP"});
        EXPECT_NE(read_file(board.file("TODAY.ANS")).find("JOHN SMITH"), std::string::npos);
    }
}

TEST(BulletinWriter, HostPathsAndExistingNamesInAnyCaseAreFound)
{
    BoardOnDriveB board;
    // On a file system that tells case apart, the folder can be found under this spelling just by
    // a search that ignores case.
    std::string upper_dir = board.dir.path();
    std::transform(upper_dir.begin(), upper_dir.end(), upper_dir.begin(), ::toupper);
    write_file(board.dir.file("zelk.dat"), some_log);
    write_file(board.dir.file("today.txt"), "old");
    BoardOnDriveB::set(board.config.today_ascii_path, "B:\\TODAY.TXT");
    write_today_bulletins(board.config, DosPath(upper_dir + "/"));
    // A bulletin created as TODAY.TXT beside the old one would show here as a third name; the
    // existing file keeps its lower-case name and gets the new contents.
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"today.txt", "zelk.dat"}));
    EXPECT_NE(read_file(board.file("today.txt")).find("JOHN SMITH"), std::string::npos);
}

// The ASCII table rows of a log, in the 7-bit set.
std::vector<std::string> rows_of(BoardOnDriveB& board, const std::string& log)
{
    // The run leaves T.TXT on the board, and total_line() reads that same file.
    BoardOnDriveB::set(board.config.today_ascii_path, "B:\\T.TXT");
    board.config.ascii_bits = '7';
    // Needed for total_line(): the total stands in this box.
    board.config.totals_box = 'Y';
    board.write_log(log);
    write_today_bulletins(board.config, DosPath(board.data_dir));
    std::vector<std::string> lines = dos_lines(read_file(board.file("T.TXT")));
    std::vector<std::string> rows;
    // The table's rows start at the tenth line, after nine of heading, and end at the first line
    // without the row's left edge. The rfind from position 0 is a test for a prefix. A change in
    // the heading's height has to be followed here.
    for (std::size_t i = 9; i < lines.size() && lines[i].rfind("  | ", 0) == 0; ++i)
        rows.push_back(lines[i]);
    return rows;
}

// Call rows_of() first, as it writes the file read here. The result runs from "Total" to the end
// of the line, closing bar included, and is empty when no line has the total.
std::string total_line(BoardOnDriveB& board)
{
    std::vector<std::string> lines = dos_lines(read_file(board.file("T.TXT")));
    for (const std::string& l : lines)
        if (l.find("Total Calls Today") != std::string::npos)
            return l.substr(l.find("Total"));
    return "";
}

TEST(BulletinWriter, AShortRecordAtTheEndOfTheLogIsNotACaller)
{
    // Four calls today, so with the one of some_log the first case totals 1 + 4 = 5.
    const std::string second = caller_record("MARY", "DALLAS", 7, 4);
    // The tails are 65 bytes, 1 byte and 65 bytes long. In the last case the appended literal ends
    // at its NUL, so it adds one byte to the 64. None may add a row or a count.
    struct Case {
        std::string log;
        std::size_t rows;
        std::string total;
    } cases[] = {
        {some_log + second + second.substr(0, 65), 2, "Total Calls Today 5 |"},
        {some_log + std::string(1, '\x7F'), 1, "Total Calls Today 1 |"},
        {second.substr(0, 64) + "\x09\x00", 0, "Total Calls Today 0 |"},
    };
    for (const Case& c : cases) {
        BoardOnDriveB board;
        std::vector<std::string> rows = rows_of(board, c.log);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(total_line(board), c.total);
    }
}

TEST(BulletinWriter, AFieldWithoutItsNulStopsAtTheEndOfTheField)
{
    BoardOnDriveB board;
    // 31 letters fill the name; the city follows at once in the record.
    std::vector<std::string> rows = rows_of(board, caller_record(std::string(31, 'N'), std::string(31, 'C'), 3, 2));
    ASSERT_EQ(rows.size(), 1u);
    // Shorter names are padded to 28 places; 31 letters overrun that, so the bar follows them
    // directly and nothing is cut. Today's count is printed before the total, the reverse of the
    // order of caller_record's arguments.
    EXPECT_EQ(rows[0], "  | " + std::string(31, 'N') + "| " + std::string(31, 'C') + "|    2 |    3 |");
}

// A caller's name or city must not carry escapes into the bulletins that
// every later caller sees; each control byte is shown as '?'.
TEST(BulletinWriter, ControlBytesOfCallersAreShownAsStandIns)
{
    BoardOnDriveB board;
    BoardOnDriveB::set(board.config.today_ansi_path, "B:\\T.ANS");
    // With the bulletin's own clearing of the screen off, a clear-screen sequence in the file
    // could come just from the caller's name, which the search for it below relies on.
    board.config.clear_screen = 'N';
    // The control bytes here are ESC, bell, DEL, CR, LF, tab and 0x1F. The 0x80 is no control byte
    // but a code page 437 letter, and must come through unchanged.
    std::vector<std::string> rows =
        rows_of(board, caller_record("EVIL\x1B[2J\x1B[5mME", "X\x07\x7FY\x0D\x0A\x09Z\x1F\x80", 3, 2));
    ASSERT_EQ(rows.size(), 1u);
    // Each byte is replaced by one '?', so the widths hold: the name stays 14 long and gets 14
    // spaces, the city 10 and 18, both making 28.
    EXPECT_EQ(rows[0], "  | EVIL?[2J?[5mME" + rep(" ", 14) + "| X??Y???Z?\x80" + rep(" ", 18) + "|    2 |    3 |");

    std::string ansi = read_file(board.file("T.ANS"));
    // The ANSI file has escapes of its own, such as the colour change before the box's side, so
    // the test looks for the replaced text and for particular sequences rather than for no ESC at
    // all.
    EXPECT_NE(ansi.find(" EVIL?[2J?[5mME" + rep(" ", 14) + "\x1B[0;30;47m\xB3"), std::string::npos);
    EXPECT_NE(ansi.find(" X??Y???Z?\x80" + rep(" ", 18) + "\x1B[0;30;47m\xB3"), std::string::npos);
    EXPECT_EQ(ansi.find("\x1B[2J"), std::string::npos);
    EXPECT_EQ(ansi.find('\x07'), std::string::npos);
    EXPECT_EQ(ansi.find('\x7F'), std::string::npos);
}

// A busy day's log is longer than one block of reading: records that
// straddle a block boundary come out whole, and in order.
TEST(BulletinWriter, ALongLogIsReadWholeInOrder)
{
    BoardOnDriveB board;
    std::string log;
    const int callers = 3000;
    for (int i = 0; i < callers; ++i)
        log += caller_record("CALLER " + std::to_string(i), "CITY " + std::to_string(i), static_cast<std::int16_t>(i),
                      static_cast<std::int16_t>(i % 7));
    std::vector<std::string> rows = rows_of(board, log);
    // An assertion that ends the test, because the loop below indexes rows up to this count.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(callers));
    int total = 0;
    for (int i = 0; i < callers; ++i) {
        std::string name = "CALLER " + std::to_string(i);
        std::string city = "CITY " + std::to_string(i);
        std::string today = std::to_string(i % 7);
        std::string count = std::to_string(i);
        // For caller 5 this gives "CALLER 5" and 20 spaces, "CITY 5" and 22 spaces, then 5 and 5,
        // each right-aligned in four places.
        std::string expected = "  | " + name + rep(" ", 28 - static_cast<int>(name.size())) + "| " + city +
                               rep(" ", 28 - static_cast<int>(city.size())) + "| " +
                               rep(" ", 4 - static_cast<int>(today.size())) + today + " | " +
                               rep(" ", 4 - static_cast<int>(count.size())) + count + " |";
        // Stops at the first wrong row: one lost byte would shift every record after it and bury
        // the cause under thousands of failures.
        ASSERT_EQ(rows[static_cast<std::size_t>(i)], expected) << i;
        total += i % 7;
    }
    // The 3000 callers make 428 full rounds of 0 to 6, worth 21 each, and a last 0 + 1 + 2 + 3:
    // 8988 + 6 = 8994.
    EXPECT_EQ(total_line(board), "Total Calls Today " + std::to_string(total) + " |");
}

// A full disk is simulated by a file-size limit: the write fails midway.
TEST(BulletinWriter, AFailedWriteLeavesThePreviousBulletinInPlace)
{
    BoardOnDriveB board;
    std::string log;
    for (int i = 0; i < 400; ++i)
        log += caller_record("CALLER " + std::to_string(i), "CITY", 1, 1);
    // Written before the limit is set: 400 records of more than 65 bytes each are themselves over
    // 20000 bytes.
    board.write_log(log);
    BoardOnDriveB::set(board.config.today_ascii_path, "B:\\TODAY.TXT");
    BoardOnDriveB::set(board.config.today_ansi_path, "B:\\TODAY.ANS");
    write_file(board.file("TODAY.TXT"), "yesterday's run");
    write_file(board.file("TODAY.ANS"), "yesterday's ansi");

    // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the writer can handle.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Just the soft limit is lowered, so it can be raised again without privileges. A table row is
    // 77 characters and CR LF, so 400 rows need about 31600 bytes and the write fails partway.
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    write_today_bulletins(board.config, DosPath(board.data_dir));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // The limit and the handler belong to the whole process, so both are put back before the
    // checks, whose own output could go to a file.
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(read_file(board.file("TODAY.TXT")), "yesterday's run");
    EXPECT_EQ(read_file(board.file("TODAY.ANS")), "yesterday's ansi");
    // The exact list also shows that no partly written file stays behind under another name.
    EXPECT_EQ(names_in(board.dir.path()), (std::set<std::string>{"TODAY.ANS", "TODAY.TXT", "ZELK.DAT"}));

    // Without the limit the same run goes through.
    write_today_bulletins(board.config, DosPath(board.data_dir));
    // The last caller of the log, so the bulletin reaches its end.
    EXPECT_NE(read_file(board.file("TODAY.TXT")).find("CALLER 399"), std::string::npos);
}

}  // namespace
}  // namespace zelk
