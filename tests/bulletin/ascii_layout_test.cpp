// Portable: built into the Windows test program too (tests/windows.cmake).
// The ASCII bulletins byte for byte, in the 7-bit and the 8-bit set.
#include <gtest/gtest.h>

#include <vector>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "support/held_log.h"

namespace zelk {
namespace {

using namespace test;
using namespace test::cp437;

// In the expected texts this goes in front of "[2J" and outside dos(). The sequence has no line
// end of its own, so the file's leading blank line follows it directly.
const std::string esc = "\x1B";

// One board per file under test. The constructor fills in only the two output paths, so a test
// changes config and writes its log first and then calls today() or yesterday(), which run the
// writer on whatever stands there at that moment. What a test leaves unset comes from the base.
struct AsciiBoard : BoardOnDriveB {
    AsciiBoard()
    {
        set(config.today_ascii_path, dos_path("TODAY.TXT"));
        set(config.yesterday_ascii_path, dos_path("YESTER.TXT"));
    }
    // The comma runs the writer to its end before the file is read, and its left side adds nothing
    // to the result. Each call writes again, so the text returned belongs to the current config
    // and log.
    std::string today() { return (write_today_bulletins(config, DosPath(data_dir)), read_file(file("TODAY.TXT"))); }
    std::string yesterday()
    {
        // The log is named here by its file, while the writer in today() gets only the data
        // directory. The tests fill it through the same write_log() for both days, so one set of
        // records can be checked in either bulletin.
        return (test::write_yesterday_from(config, data_dir, file("ZELK.DAT")), read_file(file("YESTER.TXT")));
    }
};

// The rows keep the log's order and the letter case of each text, so "mary jones" stays in lower
// case and an empty city is 28 blanks.
TEST(AsciiBulletin, SevenBitTodayListsEveryCallerInLogOrderAndTotalsTheirCalls)
{
    AsciiBoard board;
    board.config.ascii_bits = '7';
    board.config.clear_screen = 'Y';  // never in the 7-bit file
    // caller_record() takes the total before today's count, the reverse of the columns printed:
    // 120, 1 comes out as "   1 |  120". The box below adds up the day's counts, 1 + 3 + 2 = 6,
    // and not the totals.
    board.write_log(caller_record("JOHN SMITH", "SPRINGFIELD, IL", 120, 1) +
                    caller_record("mary jones", "Dallas, TX", 7, 3) +
                    caller_record("BOB", "", 1001, 2));

    // Both boxes are centred by one rule, a margin of 37 - L / 2 in whole numbers, L being the
    // length of the text inside. The title has 18 + 11 = 29 characters, 37 - 14 = 23. "Total Calls
    // Today 6" has 19, 37 - 9 = 28.
    std::string m(23, ' ');
    std::string t(28, ' ');
    // The table is 77 columns wide with its indent: 2 blanks, a border, 73 inside and a border.
    // The 73 are 29 + 29 + 6 + 6 for the four fields and 3 for the bars between them. In this set
    // the rules run straight through, without joints at the bars.
    std::string expected = dos(
        "\n" +
        m + "+-" + rep("-", 29) + "-+\n" +
        m + "| Todays Callers At Unknown BBS |\n" +
        m + "+-" + rep("-", 29) + "-+\n\n" +
        "  +" + rep("-", 73) + "+\n"
        "  |      Callers Log-in                   Calling                Times On   |\n"
        "  |           Name                         From                Today  Total |\n"
        "  |" + rep("-", 73) + "|\n"
        "  | JOHN SMITH" + rep(" ", 18) + "| SPRINGFIELD, IL" + rep(" ", 13) + "|    1 |  120 |\n"
        "  | mary jones" + rep(" ", 18) + "| Dallas, TX" + rep(" ", 18) + "|    3 |    7 |\n"
        "  | BOB" + rep(" ", 25) + "| " + rep(" ", 28) + "|    2 | 1001 |\n"
        "  +" + rep("-", 73) + "+\n\n" +
        t + "+-" + rep("-", 19) + "-+\n" +
        t + "| Total Calls Today 6 |\n" +
        t + "+-" + rep("-", 19) + "-+\n\n");
    EXPECT_EQ(board.today(), expected);
}

TEST(AsciiBulletin, EightBitYesterdayPutsTheTotalsRightUnderTheTable)
{
    // clear_screen is left as the fixture sets it, and the expected text opens with the clear
    // sequence, so this test also depends on that default being on.
    AsciiBoard board;
    board.config.ascii_bits = '8';
    board.write_log(caller_record("JOHN SMITH", "SPRINGFIELD, IL", 120, 11) + caller_record("BOB", "AKRON", 5, 1));

    // "Yesterdays Callers At Unknown BBS" has 22 + 11 = 33 characters, which gives 37 - 16 = 21.
    std::string m(21, ' ');
    std::string t(25, ' ');  // "Total Calls Yesterday 12": L = 24
    // Today's file has a blank line between the table and the totals box, yesterday's has none:
    // here one line end follows the table's last rule, where the other test has two. The 8-bit
    // rules also carry joints where the bars meet them, at 29, 29, 6 and 6 characters.
    std::string expected =
        esc + "[2J" +
        dos("\n" +
            m + top_left + line + rep(line, 33) + line + top_right + "\n" +
            m + side + " Yesterdays Callers At Unknown BBS " + side + "\n" +
            m + bottom_left + line + rep(line, 33) + line + bottom_right + "\n\n" +
            "  " + top_left + rep(line, 73) + top_right + "\n" +
            "  " + side + "      Callers Log-in                   Calling                Times On   " + side + "\n" +
            "  " + side + "           Name                         From                Today  Total " + side + "\n" +
            "  " + head_left + rep(line, 29) + head_joint + rep(line, 29) + head_joint + rep(line, 6) +
            head_joint + rep(line, 6) + head_right + "\n" +
            "  " + side + " JOHN SMITH" + rep(" ", 18) + side + " SPRINGFIELD, IL" + rep(" ", 13) + side + "   11 " +
            side + "  120 " + side + "\n" +
            "  " + side + " BOB" + rep(" ", 25) + side + " AKRON" + rep(" ", 23) + side + "    1 " + side + "    5 " +
            side + "\n" +
            "  " + bottom_left + rep(line, 29) + bottom_joint + rep(line, 29) + bottom_joint + rep(line, 6) +
            bottom_joint + rep(line, 6) + bottom_right + "\n" +
            t + top_left + line + rep(line, 24) + line + top_right + "\n" +
            t + side + " Total Calls Yesterday 12 " + side + "\n" +
            t + bottom_left + line + rep(line, 24) + line + bottom_right + "\n\n");
    EXPECT_EQ(board.yesterday(), expected);
}

TEST(AsciiBulletin, AnEmptyLogGivesTheTableWithoutRowsAndATotalOfNothing)
{
    // ascii_bits is not set here, and the 8-bit characters are expected, so the fixture's default
    // is covered as well.
    AsciiBoard board;
    board.config.clear_screen = 'N';
    // An empty log is still a log: the file exists and holds no records, so the full table is
    // drawn. A log that was never written leads to the "No Data" box instead, which the last test
    // covers.
    board.write_log("");

    std::string m(23, ' ');
    std::string t(28, ' ');
    // With no rows the joined rule under the headings is followed at once by the closing rule. The
    // sum of no records is printed as 0 and the box is not left out.
    std::string expected = dos(
        "\n" +
        m + top_left + line + rep(line, 29) + line + top_right + "\n" +
        m + side + " Todays Callers At Unknown BBS " + side + "\n" +
        m + bottom_left + line + rep(line, 29) + line + bottom_right + "\n\n" +
        "  " + top_left + rep(line, 73) + top_right + "\n" +
        "  " + side + "      Callers Log-in                   Calling                Times On   " + side + "\n" +
        "  " + side + "           Name                         From                Today  Total " + side + "\n" +
        "  " + head_left + rep(line, 29) + head_joint + rep(line, 29) + head_joint + rep(line, 6) + head_joint +
        rep(line, 6) + head_right + "\n" +
        "  " + bottom_left + rep(line, 29) + bottom_joint + rep(line, 29) + bottom_joint + rep(line, 6) +
        bottom_joint + rep(line, 6) + bottom_right + "\n\n" +
        t + top_left + line + rep(line, 19) + line + top_right + "\n" +
        t + side + " Total Calls Today 0 " + side + "\n" +
        t + bottom_left + line + rep(line, 19) + line + bottom_right + "\n\n");
    EXPECT_EQ(board.today(), expected);
}

// Only an upper-case 'Y' switches; only '7' picks the 7-bit set.
TEST(AsciiBulletin, SwitchesDecideTheClearScreenAndTheTotalsBox)
{
    // With the totals box off, the file ends in the table's closing rule and one blank line. Line
    // ends are written out as CR LF here because these pieces are compared without dos().
    const std::string seven_close = "  +" + rep("-", 73) + "+\r\n\r\n";
    const std::string eight_close = "  " + bottom_left + rep(line, 29) + bottom_joint + rep(line, 29) + bottom_joint +
                                    rep(line, 6) + bottom_joint + rep(line, 6) + bottom_right + "\r\n\r\n";
    const std::string seven_top = std::string(23, ' ') + "+-";
    const std::string eight_top = std::string(23, ' ') + top_left + line;
    const std::string seven_totals_end = std::string(28, ' ') + "+-" + rep("-", 19) + "-+\r\n\r\n";
    const std::string eight_totals_end = std::string(28, ' ') + bottom_left + line + rep(line, 19) + line +
                                         bottom_right + "\r\n\r\n";
    // Only the start and the end of each file are compared, since that is where the switches show.
    // A zero byte and '9' as bits must both give the 8-bit set, and '7' must drop the clear
    // sequence even when clear is 'Y'.
    struct Case {
        char bits, clear, totals;
        std::string begins, ends;
    } cases[] = {
        {'8', 'Y', 'Y', esc + "[2J\r\n" + eight_top, eight_totals_end},
        {'8', 'y', 'y', "\r\n" + eight_top, eight_close},
        {'8', 'N', 'N', "\r\n" + eight_top, eight_close},
        {'9', 'Y', 'n', esc + "[2J\r\n" + eight_top, eight_close},
        {'\0', 'Y', 'Y', esc + "[2J\r\n" + eight_top, eight_totals_end},
        {'7', 'Y', 'Y', "\r\n" + seven_top, seven_totals_end},
        {'7', 'y', 'N', "\r\n" + seven_top, seven_close},
    };
    for (const Case& c : cases) {
        AsciiBoard board;
        board.config.ascii_bits = c.bits;
        board.config.clear_screen = c.clear;
        board.config.totals_box = c.totals;
        // An empty log keeps the ending the same for all the cases: the total is 0, so the box
        // text has 19 characters and the margin is 28.
        board.write_log("");
        std::string file = board.today();
        SCOPED_TRACE(std::string("bits ") + c.bits + " clear " + c.clear + " totals " + c.totals);
        EXPECT_EQ(file.substr(0, c.begins.size()), c.begins);
        // The subtraction below is unsigned, so a file shorter than the ending would wrap round
        // and make substr() throw. The check at the start needs no such guard, because substr()
        // from 0 just returns what there is.
        ASSERT_GE(file.size(), c.ends.size());
        EXPECT_EQ(file.substr(file.size() - c.ends.size()), c.ends);
        if (c.bits == '7') {
            EXPECT_EQ(file.find(esc), std::string::npos);
            // Four bytes above 0x7F serve as a sample; other bytes of the upper half would pass
            // this line.
            EXPECT_EQ(file.find_first_of("\x80\xB3\xCD\xD5"), std::string::npos);
        }
    }
}

// Texts are padded to 28 and counts to 4, and neither is ever cut.
TEST(AsciiBulletin, RowsGrowWithLongTextsAndWideCounts)
{
    // Exactly 28 characters, the width of the name and city fields, so the cases step from a full
    // field to one and two characters over.
    const std::string n28 = "ABCDEFGHIJKLMNOPQRSTUVWXYZab";
    struct Case {
        std::string name, city;
        std::int16_t today, total;
        std::string row;
        // Column of the bar after the name, counted from 0. The name starts in column 4, so the
        // bar stands at 4 + 28 = 32, and a name of 29 or 30 characters pushes it to 33 or 34 along
        // with everything to its right.
        std::size_t second_bar;
    } cases[] = {
        {n28, "X", 1, 2, "  | " + n28 + "| X" + rep(" ", 27) + "|    1 |    2 |", 32},
        {n28 + "c", "X", 1, 2, "  | " + n28 + "c| X" + rep(" ", 27) + "|    1 |    2 |", 33},
        {n28 + "cd", "X", 1, 2, "  | " + n28 + "cd| X" + rep(" ", 27) + "|    1 |    2 |", 34},
        {n28 + "cd", n28 + "cd", 1, 2, "  | " + n28 + "cd| " + n28 + "cd|    1 |    2 |", 34},
        {"A", "B", 12345, 9999, "  | A" + rep(" ", 27) + "| B" + rep(" ", 27) + "| 12345 | 9999 |", 32},
        // The stored 16-bit counts, 0 to 65535 (the old program printed
        // them signed: 65531 as -5, 32768 as -32768, 65535 as -1).
        {"A", "B", -5, -32768, "  | A" + rep(" ", 27) + "| B" + rep(" ", 27) + "| 65531 | 32768 |", 32},
        {"A", "B", 0, -1, "  | A" + rep(" ", 27) + "| B" + rep(" ", 27) + "|    0 | 65535 |", 32},
    };
    for (const Case& c : cases) {
        AsciiBoard board;
        board.config.ascii_bits = '7';
        board.write_log(caller_record(c.name, c.city, c.total, c.today));
        std::vector<std::string> lines = dos_lines(board.today());
        SCOPED_TRACE(c.row);
        ASSERT_GT(lines.size(), 9u);
        EXPECT_EQ(lines[9], c.row);
        // The search starts at 3 to step over the table's left border in column 2.
        EXPECT_EQ(lines[9].find('|', 3), c.second_bar);
    }
    // A name of thirty characters: 79 columns, the name's bar in column 34.
    EXPECT_EQ(cases[2].row.size(), 79u);
}

// The total is the sum of the stored counts, never wrapped at 16 bits.
TEST(AsciiBulletin, TotalsAreTheWholeSumOfTheStoredCounts)
{
    struct Case {
        // Held as int so that values up to 65535 can be written plainly. The cast below turns them
        // into the 16-bit pattern the record stores, 65533 becoming -3, and the writer has to read
        // it back as 65533.
        std::vector<int> calls;
        std::string text;
    } cases[] = {
        {{32767, 1}, "Total Calls Today 32768"},  // the old 16-bit sum read -32768
        {{30000, 3001}, "Total Calls Today 33001"},
        {{65533, 1}, "Total Calls Today 65534"},
        {{65535, 65535, 2}, "Total Calls Today 131072"},
        {{12345}, "Total Calls Today 12345"},
        {{}, "Total Calls Today 0"},
    };
    for (const Case& c : cases) {
        AsciiBoard board;
        board.config.ascii_bits = '7';
        std::string log;
        // The total is 1 in each record, so adding up the wrong column would give the number of
        // callers. The names are all alike, and each record must still get its own row, or the box
        // would not be where it is looked for.
        for (int n : c.calls)
            log += caller_record("A", "B", 1, static_cast<std::int16_t>(n));
        board.write_log(log);
        std::vector<std::string> lines = dos_lines(board.today());
        // The same centring rule as above, worked out for each text: "Total Calls Today 131072"
        // has 24 characters and gets 37 - 12 = 25.
        int margin = 37 - static_cast<int>(c.text.size()) / 2;
        // Nine lines come before the rows. After n rows come the closing rule at 9 + n and a blank
        // line at 10 + n, which puts the top of the box at 11 + n.
        std::size_t box = 11 + c.calls.size();
        SCOPED_TRACE(c.text);
        ASSERT_GT(lines.size(), box + 2);
        EXPECT_EQ(lines[box], rep(" ", margin) + "+-" + rep("-", static_cast<int>(c.text.size())) + "-+");
        EXPECT_EQ(lines[box + 1], rep(" ", margin) + "| " + c.text + " |");
    }
}

// Counts of 32768, 40000 and 65535 and a day of 33,001 calls, each file
// whole: the log holds them as 16-bit numbers, which the rows show as they
// count, 0 to 65535.
TEST(AsciiBulletin, CountsAboveThirtyTwoThousandAreShownAsTheyCount)
{
    // The day's counts are 32768 + 232 + 1 = 33001. The three totals, 40000, 65535 and 32768, all
    // have the top bit set, so a signed reading would show in every row.
    auto busy_log = [] {
        return caller_record("ANN", "AKRON", static_cast<std::int16_t>(40000), static_cast<std::int16_t>(32768)) +
               caller_record("BOB", "BOSTON", static_cast<std::int16_t>(65535), 232) +
               caller_record("CY", "CAIRO", static_cast<std::int16_t>(32768), 1);
    };
    {
        AsciiBoard board;
        board.config.ascii_bits = '7';
        board.write_log(busy_log());
        std::string m(23, ' ');
        std::string t(26, ' ');  // "Total Calls Today 33001": L = 23
        std::string expected = dos(
            "\n" +
            m + "+-" + rep("-", 29) + "-+\n" +
            m + "| Todays Callers At Unknown BBS |\n" +
            m + "+-" + rep("-", 29) + "-+\n\n" +
            "  +" + rep("-", 73) + "+\n"
            "  |      Callers Log-in                   Calling                Times On   |\n"
            "  |           Name                         From                Today  Total |\n"
            "  |" + rep("-", 73) + "|\n"
            "  | ANN" + rep(" ", 25) + "| AKRON" + rep(" ", 23) + "| 32768 | 40000 |\n"
            "  | BOB" + rep(" ", 25) + "| BOSTON" + rep(" ", 22) + "|  232 | 65535 |\n"
            "  | CY" + rep(" ", 26) + "| CAIRO" + rep(" ", 23) + "|    1 | 32768 |\n"
            "  +" + rep("-", 73) + "+\n\n" +
            t + "+-" + rep("-", 23) + "-+\n" +
            t + "| Total Calls Today 33001 |\n" +
            t + "+-" + rep("-", 23) + "-+\n\n");
        EXPECT_EQ(board.today(), expected);
    }
    {
        // A new board with the same log, now through yesterday's writer and the 8-bit set, so both
        // writers are held to the same numbers.
        AsciiBoard board;
        board.config.ascii_bits = '8';
        board.write_log(busy_log());
        std::string m(21, ' ');
        std::string t(24, ' ');  // "Total Calls Yesterday 33001": L = 27
        std::string expected =
            esc + "[2J" +
            dos("\n" +
                m + top_left + line + rep(line, 33) + line + top_right + "\n" +
                m + side + " Yesterdays Callers At Unknown BBS " + side + "\n" +
                m + bottom_left + line + rep(line, 33) + line + bottom_right + "\n\n" +
                "  " + top_left + rep(line, 73) + top_right + "\n" +
                "  " + side + "      Callers Log-in                   Calling                Times On   " + side + "\n" +
                "  " + side + "           Name                         From                Today  Total " + side + "\n" +
                "  " + head_left + rep(line, 29) + head_joint + rep(line, 29) + head_joint + rep(line, 6) +
                head_joint + rep(line, 6) + head_right + "\n" +
                "  " + side + " ANN" + rep(" ", 25) + side + " AKRON" + rep(" ", 23) + side + " 32768 " + side +
                " 40000 " + side + "\n" +
                "  " + side + " BOB" + rep(" ", 25) + side + " BOSTON" + rep(" ", 22) + side + "  232 " + side +
                " 65535 " + side + "\n" +
                "  " + side + " CY" + rep(" ", 26) + side + " CAIRO" + rep(" ", 23) + side + "    1 " + side +
                " 32768 " + side + "\n" +
                "  " + bottom_left + rep(line, 29) + bottom_joint + rep(line, 29) + bottom_joint + rep(line, 6) +
                bottom_joint + rep(line, 6) + bottom_right + "\n" +
                t + top_left + line + rep(line, 27) + line + top_right + "\n" +
                t + side + " Total Calls Yesterday 33001 " + side + "\n" +
                t + bottom_left + line + rep(line, 27) + line + bottom_right + "\n\n");
        EXPECT_EQ(board.yesterday(), expected);
    }
}

TEST(AsciiBulletin, TheLongestBbsNameStillLeavesAMargin)
{
    const std::string name36 = "The Thirty-Six Character Board Name!";
    // Guards the numbers below, which hold for 36 characters only: 18 + 36 = 54 gives a margin of
    // 37 - 27 = 10, and 22 + 36 = 58 gives 37 - 29 = 8.
    ASSERT_EQ(name36.size(), 36u);
    AsciiBoard board;
    board.config.ascii_bits = '7';
    BoardOnDriveB::set(board.config.bbs_name, name36);
    board.write_log("");
    std::vector<std::string> today = dos_lines(board.today());
    EXPECT_EQ(today[1], rep(" ", 10) + "+-" + rep("-", 54) + "-+");
    EXPECT_EQ(today[2], rep(" ", 10) + "| Todays Callers At " + name36 + " |");
    // Both bulletins come from one board, each written to its own file.
    std::vector<std::string> yesterday = dos_lines(board.yesterday());
    EXPECT_EQ(yesterday[1], rep(" ", 8) + "+-" + rep("-", 58) + "-+");
    EXPECT_EQ(yesterday[2], rep(" ", 8) + "| Yesterdays Callers At " + name36 + " |");
    EXPECT_EQ(yesterday[3], rep(" ", 8) + "+-" + rep("-", 58) + "-+");
}

TEST(AsciiBulletin, WithoutALogEachDayGetsItsNoDataBox)
{
    // An inner line of the box without its shadow. The first one is used bare because the shadow
    // starts one line below it; the later ones add shade2. The two tabs are bytes of the file and
    // must not become blanks.
    const std::string frame = "\t\t" + frame_side + rep(" ", 39) + frame_side;
    const std::string shade2 = light_shade + light_shade;
    // The texts differ by day and must stay as they are: "Today's" has an apostrophe, "Yesterdays"
    // has none. The 7-bit box has no shadow and ends in two blank lines, the 8-bit one in five.
    // With tab stops every 8 columns the frame spans columns 16 to 56, its side shadow 57 and 58,
    // and the bottom shadow 16 + 9 = 25 to 58.
    struct Case {
        char bits;
        bool today;
        std::string file;
    } cases[] = {
        {'7', true,
         dos("\n\n\n"
             "\t\t+" + rep("-", 39) + "+\n"
             "\t\t|" + rep(" ", 39) + "|\n"
             "\t\t|        No Data Currently On File      |\n"
             "\t\t|" + rep(" ", 39) + "|\n"
             "\t\t|           For Today's Callers         |\n"
             "\t\t|" + rep(" ", 39) + "|\n"
             "\t\t+" + rep("-", 39) + "+\n\n\n")},
        {'7', false,
         dos("\n\n\n"
             "\t\t+" + rep("-", 39) + "+\n"
             "\t\t|" + rep(" ", 39) + "|\n"
             "\t\t|        No Data Currently On File      |\n"
             "\t\t|" + rep(" ", 39) + "|\n"
             "\t\t|          For Yesterdays Callers       |\n"
             "\t\t|" + rep(" ", 39) + "|\n"
             "\t\t+" + rep("-", 39) + "+\n\n\n")},
        {'8', true,
         esc + "[2J" +
             dos("\n\n\n"
                 "\t\t" + frame_top_left + rep(line, 39) + frame_top_right + "\n" +
                 frame + "\n" +
                 "\t\t" + frame_side + "        No Data Currently On File      " + frame_side + shade2 + "\n" +
                 frame + shade2 + "\n" +
                 "\t\t" + frame_side + "           For Today's Callers         " + frame_side + shade2 + "\n" +
                 frame + shade2 + "\n" +
                 "\t\t" + frame_bottom_left + rep(line, 39) + frame_bottom_right + shade2 + "\n" +
                 "\t\t" + rep(" ", 9) + rep(light_shade, 34) + "\n\n\n\n\n\n")},
        {'8', false,
         esc + "[2J" +
             dos("\n\n\n"
                 "\t\t" + frame_top_left + rep(line, 39) + frame_top_right + "\n" +
                 frame + "\n" +
                 "\t\t" + frame_side + "        No Data Currently On File      " + frame_side + shade2 + "\n" +
                 frame + shade2 + "\n" +
                 "\t\t" + frame_side + "          For Yesterdays Callers       " + frame_side + shade2 + "\n" +
                 frame + shade2 + "\n" +
                 "\t\t" + frame_bottom_left + rep(line, 39) + frame_bottom_right + shade2 + "\n" +
                 "\t\t" + rep(" ", 9) + rep(light_shade, 34) + "\n\n\n\n\n\n")},
    };
    for (const Case& c : cases) {
        // write_log() is not called, so no log exists for either day. Clear is 'Y' in all four
        // cases, and only the 8-bit files may show it.
        AsciiBoard board;
        board.config.ascii_bits = c.bits;
        board.config.clear_screen = 'Y';
        SCOPED_TRACE(std::string(1, c.bits) + (c.today ? " today" : " yesterday"));
        EXPECT_EQ(c.today ? board.today() : board.yesterday(), c.file);
    }
}

}  // namespace
}  // namespace zelk
