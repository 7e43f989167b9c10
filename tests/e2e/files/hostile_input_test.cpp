// Damaged and hostile input meets the built program, run as the BBS runs it:
// each case ends with its clear failure (the exit code the failure has) or
// goes on as the rules for the damage say, loses nothing that was there and
// never reads out of bounds (under the sanitizers, standard error stays empty).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "support/board.h"

namespace zelk::test {
namespace {

// Bytes from a fixed seed: every byte value, NUL, CR, LF and Ctrl-Z among them.
std::string noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

const std::string john = caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1);

// The program's own lines on stderr say what failed; anything else is a
// sanitizer's report. Hostile names must not carry control bytes out there.
bool only_program_lines(const std::string& err)
{
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos || err.compare(start, 6, "zelk: ") != 0)
            return false;
        for (std::size_t i = start; i < end; ++i)
            if (static_cast<unsigned char>(err[i]) < 0x20 || err[i] == 0x7F)
                return false;
        start = end + 1;
    }
    return true;
}

struct Hostile : ::testing::Test {
    Board board;
    ConfigRecord cfg = default_config();
    void SetUp() override
    {
        board.gt_cnf("NAME=Test Board\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"MARY JONES", "Dallas, TX", 7, 'B'}});
        board.caller("JOHN", "SMITH");
        cfg.last_run_day = utc_midnight(2026, 12, 20);  // no change of day
        // Relative to the board, where the runs start.
        std::strcpy(cfg.today_ascii_path, "TODAY.TXT");
        std::strcpy(cfg.today_ansi_path, "TODAY.ANS");
        cfg.ascii_bits = '7';
        board.install(cfg);
    }
    void install() { board.install(cfg); }
    RunResult run()
    {
        RunResult r = board.run({}, {{"ZELK_NOW", "2026-12-20 09:00:00"}, {"TZ", "UTC"}});
        EXPECT_TRUE(only_program_lines(r.err)) << "a sanitizer complained, or a control byte got out:\n" << r.err;
        return r;
    }
};

// ---- the BBS directory and GT.CNF

TEST_F(Hostile, AGtpathThatNamesNoUsableDirectoryEndsWithCodeThree)
{
    struct Case {
        const char* label;
        std::string gtpath;
    } cases[] = {
        {"a file", board.program()},
        {"a file as a directory", board.program() + "/sub"},
        {"a missing directory", board.root() + "/NO/SUCH/DIR"},
        {"longer than any path may be", board.root() + "/" + std::string(5000, 'a')},
        {"a component longer than a name may be", board.root() + "/" + std::string(300, 'b') + "/x"},
        {"control bytes", board.root() + "/\x1B[2J\x07\r\n"},
    };
    std::set<std::string> before = names_in(board.root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        board.gtpath = c.gtpath;
        EXPECT_EQ(run().exit_code, 3);
        EXPECT_EQ(names_in(board.root()), before);
    }
}

TEST_F(Hostile, ADeepBbsDirectoryWorksLikeAnyOther)
{
    // Far longer than the 80 bytes a DOS path had; the host takes it.
    std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e');
    board.write(deep + "/GT.CNF", "\r\n");
    board.write(deep + "/GTUSER.BBS", "1 JOHN SMITH 2400\r\n");
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}}, deep);
    board.gtpath = board.root() + "/" + deep;
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(board.read(deep + "/ZELK.DAT"), john);
}

TEST_F(Hostile, AGtCnfOfNoiseOrOfHugeLinesIsReadPieceByPiece)
{
    ::mkdir(board.file("NET").c_str(), 0777);
    board.users('1', {{"JOHN SMITH", "Lan Town", 50, 'A'}}, "NET");
    std::string noisy = noise(200000, 1);
    // No piece of it may begin with LR= for the case to mean what it says.
    for (std::size_t at = 0; (at = noisy.find("LR=")) != std::string::npos;)
        noisy[at] = 'X';
    for (std::size_t at = 0; (at = noisy.find("lr=")) != std::string::npos;)
        noisy[at] = 'X';
    struct Case {
        const char* label;
        std::string gt_cnf;
        int code;
        const char* log;  // where the call is counted, if it is
    } cases[] = {
        {"noise", noisy, 0, "ZELK.DAT"},
        {"noise cut short by Ctrl-Z, then an LR= line", "\x01\x02\x00\x1A\r\nLR=" + board.root() + "/NET\r\n", 0,
         "ZELK.DAT"},
        {"a line of megabytes, then an LR= line", std::string(3 << 20, 'X') + "\r\nLR=" + board.root() + "/NET\r\n",
         0, "NET/ZELK.DAT"},
        {"a line of megabytes without a line end", std::string(3 << 20, 'Y'), 0, "ZELK.DAT"},
        // Its first 78 characters are the line: a LAN directory that is not
        // there, which the lookup of the user control file reports.
        {"an LR= line of megabytes", "LR=" + board.root() + "/NET\\" + std::string(3 << 20, 'Z') + "\r\n", 2,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(board.file("ZELK.DAT").c_str());
        ::unlink(board.file("NET/ZELK.DAT").c_str());
        board.gt_cnf(c.gt_cnf);
        EXPECT_EQ(run().exit_code, c.code);
        EXPECT_EQ(board.exists("ZELK.DAT"), c.log && std::string(c.log) == "ZELK.DAT");
        EXPECT_EQ(board.exists("NET/ZELK.DAT"), c.log && std::string(c.log) == "NET/ZELK.DAT");
    }
}

// ---- GTUSER.BBS and the user control file

TEST_F(Hostile, AGtuserBbsOfNoiseOrMegabytesGivesANameOfAtMostThirty)
{
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"megabytes without a blank", std::string(4 << 20, 'X')},
        {"one blank, then megabytes", "1 " + std::string(4 << 20, 'X')},
        {"two blanks, then megabytes", "1 JOHN " + std::string(4 << 20, 'S')},
        {"noise", noise(100000, 2)},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        board.write("GTUSER.BBS", c.bytes);
        // Nobody of such a name is a user: the call is not counted.
        EXPECT_EQ(run().exit_code, 0);
        EXPECT_FALSE(board.exists("ZELK.DAT"));
    }
}

TEST_F(Hostile, AUserControlFileCutShortOrOfTheOtherVersionIsReadInWholeRecords)
{
    std::string mary = user_record('1', {"MARY JONES", "Dallas, TX", 7, 'B'});
    std::string john_v1 = user_record('1', {"JOHN SMITH", "Bucksnort, TN", 120, 'A'});
    std::string john_v2 = user_record('2', {"JOHN SMITH", "Bucksnort, TN", 120, 'A'});
    struct Case {
        const char* label;
        char version;
        std::string file;  // USER.CTL or _USER.CTL by the version
        bool logged;
    } cases[] = {
        {"the caller's record cut in the middle", '1', mary + john_v1.substr(0, 100), false},
        {"a whole record, then a cut one", '1', john_v1 + mary.substr(0, 100), true},
        {"one byte", '1', "J", false},
        // Read as 176-byte records, the 512-byte record's name is at byte 1
        // all the same; its other fields are what the bytes say (a level of 0).
        {"version 2 records read as version 1", '1', john_v2 + john_v2, true},
        // The level is then "MARY" read as a number, far above any letter.
        {"version 1 records read as version 2", '2', john_v1 + mary + john_v1, false},
        {"version 1 records, too few for one of version 2", '2', john_v1 + mary, false},
        {"noise", '1', noise(176 * 40 + 17, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cfg.gt_version = c.version;
        install();
        ::unlink(board.file("ZELK.DAT").c_str());
        ::unlink(board.file("USER.CTL").c_str());
        ::unlink(board.file("_USER.CTL").c_str());
        board.write(c.version == '2' ? "_USER.CTL" : "USER.CTL", c.file);
        EXPECT_EQ(run().exit_code, 0);
        if (!c.logged) {
            EXPECT_FALSE(board.exists("ZELK.DAT"));
            continue;
        }
        std::string log = board.read("ZELK.DAT");
        ASSERT_EQ(log.size(), 66u);
        EXPECT_EQ(log.substr(0, 31), john.substr(0, 31));
        EXPECT_EQ(log.substr(64, 2), std::string("\x01\x00", 2));
    }
}

TEST_F(Hostile, AFileOfTheBoardThatIsADirectoryCannotBeOpened)
{
    // In the order the run needs them, each with the code its failure has.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"ZELK.DAT", 1}, {"USER.CTL", 2}, {"GTUSER.BBS", 1}, {"GT.CNF", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(board.file(c.name).c_str());
        ::mkdir(board.file(c.name).c_str(), 0777);
        board.write(std::string(c.name) + "/KEEP", "k");
        EXPECT_EQ(run().exit_code, c.code);
        EXPECT_EQ(names_in(board.file(c.name)), std::set<std::string>{"KEEP"});
    }
}

// ---- ZELK.DAT

TEST_F(Hostile, ALogWithACutRecordIsPutStraightByTheNextNewCaller)
{
    std::string mary = caller_record("MARY JONES", "Dallas, TX", 6, 1);
    struct Case {
        const char* label;
        std::string tail;  // after MARY's whole record
    } cases[] = {
        {"one byte", "J"},
        {"all but one byte", john.substr(0, 65)},
        {"noise", noise(40, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        board.write("ZELK.DAT", mary + c.tail);
        board.caller("JOHN", "SMITH");
        EXPECT_EQ(run().exit_code, 0);
        EXPECT_EQ(board.read("ZELK.DAT"), mary + john);
        std::string bulletin = board.read("TODAY.TXT");
        EXPECT_NE(bulletin.find("Total Calls Today 2 |"), std::string::npos) << bulletin;
    }
    // A returning caller's record is rewritten where it is; a cut record
    // behind it stays, and is no caller in the bulletins.
    board.write("ZELK.DAT", mary + "J");
    board.users('1', {{"MARY JONES", "Dallas, TX", 7, 'B'}});
    board.caller("MARY", "JONES");
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("MARY JONES", "Dallas, TX", 7, 2) + "J");
    EXPECT_NE(board.read("TODAY.TXT").find("Total Calls Today 2 |"), std::string::npos);
}

TEST_F(Hostile, ALogWhoseTextsLackTheirNulIsReadWithinItsRecords)
{
    // 31 letters in each text: no NUL in the name or the city. Such a name
    // is no caller's (a caller's name has at most 30 characters).
    std::string full = std::string(31, 'N') + std::string(31, 'C') + std::string("\x05\x00\x03\x00", 4);
    std::string noisy = noise(66 * 3, 5);
    board.write("ZELK.DAT", full + noisy);
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), full + noisy + john);
    std::string bulletin = board.read("TODAY.TXT");
    EXPECT_NE(bulletin.find("  | " + std::string(31, 'N') + "| " + std::string(31, 'C') + "|    3 |    5 |"),
              std::string::npos)
        << bulletin;
}

// ---- the configuration record in the program's tail

// Every escape of an ANSI bulletin: the clear-screen one and colour ones
// whose numbers are PC colours; none other.
void expect_only_known_escapes(const std::string& ansi)
{
    auto pc_colors = [](const std::string& numbers) {
        std::size_t start = 0;
        for (;;) {
            std::size_t end = numbers.find(';', start);
            std::string one = numbers.substr(start, end == std::string::npos ? std::string::npos : end - start);
            int n = one.empty() || one.size() > 2 ? -1 : std::atoi(one.c_str());
            if (!(n == 0 || n == 1 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47)))
                return false;
            if (end == std::string::npos)
                return true;
            start = end + 1;
        }
    };
    std::size_t escapes = 0;
    for (std::size_t at = 0; (at = ansi.find('\x1B', at)) != std::string::npos; ++at) {
        ++escapes;
        ASSERT_LT(at + 1, ansi.size());
        ASSERT_EQ(ansi[at + 1], '[') << at;
        std::size_t end = ansi.find_first_not_of("0123456789;", at + 2);
        ASSERT_NE(end, std::string::npos);
        std::string numbers = ansi.substr(at + 2, end - at - 2);
        if (ansi[end] == 'J') {
            EXPECT_EQ(numbers, "2");
        } else if (ansi[end] != 'K' && ansi[end] != 'C') {
            EXPECT_EQ(ansi[end], 'm') << at;
            EXPECT_TRUE(pc_colors(numbers)) << numbers;
        }
    }
    EXPECT_GT(escapes, 10u);
}

TEST_F(Hostile, ADamagedConfigurationRecordIsReadWithinItsFields)
{
    // No text ends within its field.
    std::memset(cfg.bbs_name, 'Q', sizeof cfg.bbs_name);
    std::memset(cfg.excluded_levels, 'E', sizeof cfg.excluded_levels);
    std::string path41 = "TODAY" + std::string(36, 'P');  // relative, all 41 bytes
    std::memcpy(cfg.today_ascii_path, path41.data(), sizeof cfg.today_ascii_path);
    // Colours the editor never stores, in every slot.
    const std::int16_t colors[10] = {32767, -5, 32767, -5, -32768, 32767, -5, 32767, -5, 32767};
    std::memcpy(cfg.colors, colors, sizeof colors);
    install();
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), john);
    std::string ascii = board.read(path41);
    // A BBS name has at most 36 characters, the 37th byte is its terminator's place.
    EXPECT_NE(ascii.find("| Todays Callers At " + std::string(36, 'Q') + " |"), std::string::npos) << ascii;
    expect_only_known_escapes(board.read("TODAY.ANS"));
    // 'E' is an excluded level, read from all 37 bytes of the field.
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'E'}});
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), john);
}

TEST_F(Hostile, AnUnknownVersionEndsBeforeAnyFileIsTouched)
{
    for (char version : {'X', '\0', '3', static_cast<char>(0xFF)}) {
        SCOPED_TRACE(int(version));
        cfg.gt_version = version;
        install();
        std::set<std::string> before = names_in(board.root());
        RunResult r = run();
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(names_in(board.root()), before);
    }
}

TEST_F(Hostile, ABulletinPathThatNamesADirectoryIsSkipped)
{
    ::mkdir(board.file("BULLETINS").c_str(), 0777);
    board.write("BULLETINS/KEEP", "k");
    struct Case {
        const char* path;
    } cases[] = {{"BULLETINS"}, {"BULLETINS\\"}, {"BULLETINS/"}, {"."}, {"/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::memset(cfg.today_ascii_path, 0, sizeof cfg.today_ascii_path);
        std::strcpy(cfg.today_ascii_path, c.path);
        install();
        ::unlink(board.file("TODAY.ANS").c_str());
        ::unlink(board.file("ZELK.DAT").c_str());
        EXPECT_EQ(run().exit_code, 0);
        EXPECT_EQ(names_in(board.file("BULLETINS")), std::set<std::string>{"KEEP"});
        EXPECT_NE(board.read("TODAY.ANS").find("JOHN SMITH"), std::string::npos);
    }
}

}  // namespace
}  // namespace zelk::test
