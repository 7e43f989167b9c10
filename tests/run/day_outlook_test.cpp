// Portable: built into the Windows test program too (tests/windows.cmake).
// The board's day read back and what it means for a run: the line of
// ZELK.DAY, stamps stored in 32 bits across 2038 and 2106, and the verdict
// for each kind of day found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "run/board_day.h"
#include "run/day_outlook.h"
#include "run/day_turn.h"
#include "run/kept_days.h"
#include "support/environment_variable.h"

namespace zelk {
namespace {

// Pins the time zone to UTC for the tests that ask which day a moment falls in. The constants
// below are UTC midnights and would not be the board's midnights in another zone.
class UtcDays : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::set_variable("TZ", "UTC");
        // Setting TZ alone is not enough, since the C library keeps the zone it has already worked
        // out until it is told to read the variable again.
        test::reread_time_zone();
    }
};

constexpr std::int64_t day = 86400;
// Noon, 2026-12-22 UTC, and that day's midnight.
constexpr std::int64_t noon = 1797897600 + 12 * 3600;
constexpr std::int64_t midnight = 1797897600;

// A line holds a stamp, then optionally LIST or EMPTY with a kept day's stamp after it, then
// optionally @ and a machine name. The line end is required, because it is what tells a whole line
// from one cut short.
TEST(BoardDayLine, IsReadAsWrittenAndDamageIsTold)
{
    struct Case {
        const char* text;
        DayFile file;
        std::uint32_t bits;
        DayPending pending;
        const char* machine;
    } cases[] = {
        {"1797897600\r\n", DayFile::read, 1797897600u, DayPending::none, ""},
        {"1797897600 LIST @node-a.lan\r\n", DayFile::read, 1797897600u, DayPending::list, "node-a.lan"},
        {"1797897600 EMPTY\r\n", DayFile::read, 1797897600u, DayPending::empty, ""},
        {"1797897600 LIST 1797811200 @vm\r\n", DayFile::read, 1797897600u, DayPending::list, "vm"},
        {"1797897600 EMPTY 1797638400\r\n", DayFile::read, 1797897600u, DayPending::empty, ""},
        {"1797897600 EMPTY 0\r\n", DayFile::damaged, 0, DayPending::none, ""},
        {"1797897600 LIST 4294967296\r\n", DayFile::damaged, 0, DayPending::none, ""},
        {"1797897600 1797811200\r\n", DayFile::damaged, 0, DayPending::none, ""},  // a kept day needs a word
        {"1797897600 @vm\n", DayFile::read, 1797897600u, DayPending::none, "vm"},
        // Older versions wrote the stamp signed: past 2038 it was negative.
        {"-2147483648\r\n", DayFile::read, 0x80000000u, DayPending::none, ""},
        {"4294967295\r\n", DayFile::read, 0xFFFFFFFFu, DayPending::none, ""},
        {"4294967296\r\n", DayFile::damaged, 0, DayPending::none, ""},
        {"1797897600 LIST", DayFile::damaged, 0, DayPending::none, ""},  // cut short
        {"1797897600 @vm", DayFile::damaged, 0, DayPending::none, ""},
        {"1797897600 SOON\r\n", DayFile::damaged, 0, DayPending::none, ""},
        {"yesterday\r\n", DayFile::damaged, 0, DayPending::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BoardDay read = parse_board_day(c.text);
        EXPECT_EQ(read.file, c.file);
        // For a damaged line only the file state is promised, so the other columns of those cases
        // are fillers and are not compared.
        if (c.file != DayFile::read)
            continue;
        EXPECT_EQ(read.bits, c.bits);
        EXPECT_EQ(read.pending, c.pending);
        EXPECT_EQ(read.machine, c.machine);
    }
    // The kept day is checked apart from the table. Zero stands for no kept day, which is why a
    // written 0 in that place counts as damage above.
    EXPECT_EQ(parse_board_day("1797897600 LIST 1797811200 @vm\r\n").kept_bits, 1797811200u);
    EXPECT_EQ(parse_board_day("1797897600 LIST @vm\r\n").kept_bits, 0u);
    EXPECT_EQ(board_day_line(1797897600u, DayPending::list, 1797811200u, "vm"), "1797897600 LIST 1797811200 @vm\r\n");
    EXPECT_EQ(board_day_line(1797897600u, DayPending::empty, 0, ""), "1797897600 EMPTY\r\n");
    // With nothing pending the kept day is dropped from the line: a second stamp without LIST or
    // EMPTY before it would be read back as damage.
    EXPECT_EQ(board_day_line(1797897600u, DayPending::none, 1797811200u, ""), "1797897600\r\n");
    EXPECT_EQ(board_day_line(0xFFFFFFFFu, DayPending::none, 0, ""), "4294967295\r\n");
}

// Only the low 32 bits of a stamp are stored, so stamps 2^32 seconds (about 136 years) apart look
// the same. The current time picks among them, and the round trip must give the full stamp back.
TEST(StoredDays, AreTheStampNearestToNowWithThoseBits)
{
    constexpr std::int64_t wrap = std::int64_t{1} << 32;
    struct Case {
        std::int64_t stamp;
        std::int64_t now;
    } cases[] = {
        {midnight, noon},
        {midnight - day, noon},
        {(std::int64_t{1} << 31) - 3600, (std::int64_t{1} << 31) + 3600},  // across 2038-01-19
        {(std::int64_t{1} << 31) + day, (std::int64_t{1} << 31) + 2 * day},
        {wrap - day, wrap - 3600},                                          // 2106-02-06
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(day_from_stored_bits(stored_day_bits(c.stamp), c.now), c.stamp);
    }
}

// Gives the verdict for the text of ZELK.DAY, or for no such file when `file` is null, together
// with the day held in the program file. A program day of 0 means it has never run.
DayOutlook outlook_of(const char* file, std::int64_t program_day, std::int64_t now = noon)
{
    BoardDay board = file ? parse_board_day(file) : BoardDay{};
    return day_outlook(board, stored_day_bits(program_day), now);
}

// `rest` brings its own leading blank, as in " @here", because it is put straight after the stamp.
std::string line(std::int64_t stamp, const char* rest = "") { return std::to_string(stamp) + rest + "\r\n"; }

TEST_F(UtcDays, EachKindOfBoardDayHasItsVerdict)
{
    // A believable day in ZELK.DAY wins over the program file's: three days ago is a gap even
    // though the program file says today. When the file is damaged, before 1980 or too far ahead,
    // it is marked untrusted and the program file's day decides instead, so "before 1980" still
    // comes out as next_day from yesterday's program day.
    struct Case {
        const char* label;
        std::string file;  // "-" for no ZELK.DAY
        std::int64_t program_day;
        DayVerdict verdict;
        std::int64_t board_day;
        bool untrusted;
        int days_behind;
    } cases[] = {
        {"today", line(midnight, " @here"), midnight - day, DayVerdict::same_day, midnight, false, 0},
        {"yesterday", line(midnight - day, " @here"), midnight - day, DayVerdict::next_day, midnight - day, false, 0},
        {"three days ago", line(midnight - 3 * day), midnight, DayVerdict::gap, midnight - 3 * day, false, 0},
        {"no ZELK.DAY: the program file's", "-", midnight - day, DayVerdict::next_day, midnight - day, false, 0},
        {"never run", "-", 0, DayVerdict::gap, 0, false, 0},
        // Whoever wrote a later day, this node is behind it: the day never
        // goes back on its own.
        {"another machine a day ahead", line(midnight + day, " @there"), midnight, DayVerdict::node_behind,
         midnight + day, false, 1},
        {"another machine three days ahead", line(midnight + 3 * day, " LIST @there"), midnight - day,
         DayVerdict::node_behind, midnight + 3 * day, false, 3},
        {"this machine's own name a day ahead", line(midnight + day, " @here"), midnight + day,
         DayVerdict::node_behind, midnight + day, false, 1},
        {"no machine named", line(midnight + day), midnight - day, DayVerdict::node_behind, midnight + day, false, 1},
        {"ahead of a copy already on today", line(midnight + 2 * day), midnight, DayVerdict::node_behind,
         midnight + 2 * day, false, 2},
        {"no ZELK.DAY, the program file's day ahead", "-", midnight + day, DayVerdict::node_behind, midnight + day,
         false, 1},
        {"a year ahead is still a day", line(midnight + 366 * day), midnight, DayVerdict::node_behind,
         midnight + 366 * day, false, 366},
        {"more than a year ahead is no day a run writes", line(midnight + 368 * day), midnight,
         DayVerdict::same_day, midnight, true, 0},
        {"zero", line(0), midnight, DayVerdict::same_day, midnight, true, 0},
        {"minus one", "-1\r\n", midnight, DayVerdict::same_day, midnight, true, 0},
        {"the largest signed", "2147483647\r\n", midnight, DayVerdict::same_day, midnight, true, 0},
        {"the smallest signed", "-2147483648\r\n", midnight, DayVerdict::same_day, midnight, true, 0},
        {"before 1980", line(86400 * 365), midnight - day, DayVerdict::next_day, midnight - day, true, 0},
        {"damaged", "12x\r\n", midnight, DayVerdict::same_day, midnight, true, 0},
        {"damaged, program never run", "12x\r\n", 0, DayVerdict::gap, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The "-" of the table becomes a null pointer, which keeps a missing file apart from one
        // with bad text.
        DayOutlook got = outlook_of(c.file == "-" ? nullptr : c.file.c_str(), c.program_day);
        EXPECT_EQ(got.verdict, c.verdict);
        EXPECT_EQ(got.board_day, c.board_day);
        EXPECT_EQ(got.day_file_untrusted, c.untrusted);
        EXPECT_EQ(got.days_behind, c.days_behind);
        // The expected machine is cut from the case's own line: what follows the @, less the CR
        // LF. For "1797897600 @here" and its line end, the size is 18 and the @ is at 11, so 18 -
        // 11 - 3 = 4 characters remain. A day taken from the program file names no machine.
        std::size_t at = c.file.find('@');
        EXPECT_EQ(got.machine, at == std::string::npos || got.from_program_file
                                   ? std::string()
                                   : c.file.substr(at + 1, c.file.size() - at - 3));
    }
}

// Plays two changes of day in a row from each start: the first look at a new day must say
// next_day, and a second look after the turn must say same_day.
TEST_F(UtcDays, DaysTurnOnceEachAcross2038And2106)
{
    for (std::int64_t first : {(std::int64_t{1} << 31) - 2 * day, (std::int64_t{1} << 32) - 3 * day}) {
        // Rounds down to midnight, since a board day is a midnight stamp. 2^31 is 11648 seconds
        // into its day, so the first start becomes 2038-01-17 00:00.
        std::int64_t board = first - first % day;
        for (int i = 1; i <= 2; ++i) {
            // One in the morning of the day after the board's, so exactly one change of day is
            // due.
            std::int64_t now = board + day + 3600;
            SCOPED_TRACE(now);
            DayOutlook next = outlook_of(line(stored_day_bits(board), " @here").c_str(), board, now);
            EXPECT_EQ(next.verdict, DayVerdict::next_day);
            EXPECT_EQ(next.board_day, board);
            // Stands for the turn a run would make. The clock stays where it is, so the second
            // look shows that the same day does not turn twice.
            board += day;
            DayOutlook same = outlook_of(line(stored_day_bits(board), " @here").c_str(), board, now);
            EXPECT_EQ(same.verdict, DayVerdict::same_day);
        }
    }
}

TEST_F(UtcDays, AClockBefore1980IsNoWorkingClock)
{
    // The limit is exact to the second: 315532800 is 3652 days of 86400 seconds, ten years with
    // the leap days of 1972 and 1976.
    EXPECT_TRUE(before_dos_dates(0));
    EXPECT_TRUE(before_dos_dates(315532799));   // 1979-12-31 23:59:59
    EXPECT_FALSE(before_dos_dates(315532800));  // 1980-01-01
}

TEST(KeptDayNames, AreTheDateTheyListReadNearToday)
{
    EXPECT_EQ(kept_day_name(Date{20261223}), "Z261223.OLD");
    EXPECT_EQ(ahead_day_name(Date{20261223}), "Z261223.AHD");
    // The name has only two digits for the year, so the century is the one that brings the date
    // nearest to `near`: 99 read on 2000-01-01 is 1999, and 00 read on 1999-12-31 is 2000. Letter
    // case does not matter, but the date must exist, have all six digits and carry the .OLD
    // ending; .AHD names are not kept days.
    struct Case {
        const char* name;
        int near;
        int day;  // 0: not a kept day's name
    } cases[] = {
        {"Z261223.OLD", 20261224, 20261223},
        {"z261223.old", 20261224, 20261223},
        {"Z991231.OLD", 20000101, 19991231},  // across a century, the nearer one
        {"Z000101.OLD", 19991231, 20000101},
        {"Z260230.OLD", 20260301, 0},  // no such day
        {"Z26123.OLD", 20261224, 0},
        {"Z261223.AHD", 20261224, 0},
        {"ZELK.OLD", 20261224, 0},
        {"Y261223.OLD", 20261224, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Date> got = kept_day_of_name(c.name, Date{c.near});
        // An empty result is compared as 0, the table's mark for a name that is refused.
        EXPECT_EQ(got ? got->value : 0, c.day);
    }
}

TEST(Dates, CountAndReadAsTheCalendarHasThem)
{
    EXPECT_EQ(date_after(Date{20261231}, 1), Date{20270101});
    EXPECT_EQ(date_after(Date{20280228}, 1), Date{20280229});
    // 2100 is no leap year, being a century year that 400 does not divide, so February ends on the
    // 28th.
    EXPECT_EQ(date_after(Date{21000228}, 1), Date{21000301});
    EXPECT_EQ(date_after(Date{20270301}, -1), Date{20270228});
    // Three days back reach December 31 of the year before, and the other 28 reach December 3.
    EXPECT_EQ(date_after(Date{20270103}, -31), Date{20261203});
    EXPECT_EQ(date_of_text("2027-01-03"), Date{20270103});
    // The text must be a real date in the full form, with four digits for the year, two each for
    // month and day, and dashes between them.
    for (const char* wrong : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-1-03", "27-01-03", "2027/01/03", ""})
        EXPECT_FALSE(date_of_text(wrong)) << wrong;
}

}  // namespace
}  // namespace zelk
