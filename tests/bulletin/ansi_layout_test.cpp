// Portable: built into the Windows test program too (tests/windows.cmake).
// The ANSI bulletins byte for byte: today's one-escape colour pairs,
// yesterday's two-escape pairs, the No Data box and the colour tables.
#include <gtest/gtest.h>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "support/held_log.h"

namespace zelk {
namespace {

using namespace test;
using namespace test::cp437;

// Must stay above el and the pair tables: they are built from it at start-up, and objects of one
// source file are initialised in the order they are written.
const std::string esc = "\x1B";
const std::string el = esc + "[K";

std::string forward(int columns) { return esc + "[" + std::to_string(columns) + "C"; }

// The pairs that the default colours give, spelled out per slot.
struct Pairs {
    std::string border2, border1, headr1, name1, subject1, user1, home1, calls1, shadow2;
};

// The leading 0 resets the attributes, so bold left by an earlier pair does not carry into a plain
// one; 1 turns bold on. Then come foreground and background.
const Pairs today_pairs = {
    esc + "[0;30;44m", esc + "[0;30;47m", esc + "[0;30;47m", esc + "[1;37;47m", esc + "[0;34;47m",
    esc + "[0;31;47m", esc + "[1;37;47m", esc + "[1;33;47m", esc + "[1;30;44m",
};
// The same colours with the background in an escape of its own. It comes second and carries no 0,
// since a reset there would undo the foreground just chosen.
const Pairs yesterday_pairs = {
    esc + "[0;30m" + esc + "[44m", esc + "[0;30m" + esc + "[47m", esc + "[0;30m" + esc + "[47m",
    esc + "[1;37m" + esc + "[47m", esc + "[0;34m" + esc + "[47m", esc + "[0;31m" + esc + "[47m",
    esc + "[1;37m" + esc + "[47m", esc + "[1;33m" + esc + "[47m", esc + "[1;30m" + esc + "[44m",
};

// One text box as the layout lists it: top, text, bottom, bottom shadow.
std::string text_box(const Pairs& p, const std::string& words, const std::string& value)
{
    // The margin centres the box: 18 characters of "Todays Callers At " and 11 of "Unknown BBS"
    // make l 29, 29 / 2 is 14, and the box starts after 37 - 14 = 23 columns.
    int l = static_cast<int>(words.size() + value.size());
    int margin = 37 - l / 2;
    // The right shadow stands in column margin + l + 4, just past the frame. The half blocks under
    // the box start five columns in from its left edge, so l of them end in that same column.
    return el + forward(margin) + p.border1 + top_left + line + rep(line, l) + line + top_right + p.border2 + el +
           "\n" + el + forward(margin) + p.border1 + side + p.headr1 + " " + words + p.name1 + value + " " +
           p.border1 + side + p.shadow2 + full_block + el + "\n" + el + forward(margin) + p.border1 + bottom_left +
           line + rep(line, l) + line + bottom_right + p.shadow2 + full_block + el + "\n" + el + "     " +
           forward(margin) + rep(upper_half, l) + el + "\n";
}

std::string table_head(const Pairs& p)
{
    // The 73 columns inside the frame are 29 + 29 + 6 + 6 for the four cells and 3 for the joints,
    // so a change of one cell's width has to be made here, in row() and in table_end().
    return "  " + p.border1 + top_left + rep(line, 73) + top_right + p.border2 + el + "\n" +
           "  " + p.border1 + side + p.subject1 +
           "      Callers Log-in                   Calling                Times On  " + p.border1 + " " + side +
           p.border2 + el + "\n" +
           "  " + p.border1 + side + p.subject1 +
           "           Name                         From                Today  Total " + p.border1 + side +
           p.shadow2 + full_block + p.border2 + el + "\n" +
           "  " + p.border1 + head_left + rep(line, 29) + head_joint + rep(line, 29) + head_joint + rep(line, 6) +
           head_joint + rep(line, 6) + head_right + p.shadow2 + full_block + p.border2 + el + "\n";
}

// The caller pads the texts: 28 characters for name and city, 4 right-aligned for a count. A count
// of five digits pushes the rest of its row one column right.
std::string row(const Pairs& p, const std::string& name28, const std::string& city28, const std::string& today4,
                const std::string& total4)
{
    return "  " + p.border1 + side + p.user1 + " " + name28 + p.border1 + side + p.home1 + " " + city28 + p.border1 +
           side + p.calls1 + " " + today4 + " " + p.border1 + side + p.calls1 + " " + total4 + " " + p.border1 +
           side + p.shadow2 + full_block + el + "\n";
}

std::string table_end(const Pairs& p)
{
    // Counting columns from 0, the 67 half blocks run from column 11 to 77, ending under the
    // right-hand shadow.
    return "  " + p.border1 + bottom_left + rep(line, 29) + bottom_joint + rep(line, 29) + bottom_joint +
           rep(line, 6) + bottom_joint + rep(line, 6) + bottom_right + p.shadow2 + full_block + el + "\n" +
           rep(" ", 11) + rep(upper_half, 67) + el + "\n" + el + "\n";
}

// A board with a log of two callers and both ANSI bulletins in files that can be read back.
// caller_record takes the total before the day's count: 120, 1 shows as 1 today and 120 in all.
struct AnsiBoard : BoardOnDriveB {
    AnsiBoard()
    {
        set(config.today_ansi_path, dos_path("TODAY.ANS"));
        set(config.yesterday_ansi_path, dos_path("YESTER.ANS"));
        write_log(caller_record("JOHN SMITH", "SPRINGFIELD, IL", 120, 1) +
                  caller_record("mary jones", "Dallas, TX", 7, 12));
    }
    // The comma operator finishes the writing before the file is read. Each call writes the
    // bulletin anew, so a test may change the config or the log up to that point.
    std::string today() { return (write_today_bulletins(config, DosPath(data_dir)), read_file(file("TODAY.ANS"))); }
    std::string yesterday()
    {
        return (test::write_yesterday_from(config, data_dir, file("ZELK.DAT")), read_file(file("YESTER.ANS")));
    }
};

TEST(AnsiBulletin, TodayWithTheDefaultColoursSelectsEachPairInOneEscape)
{
    AnsiBoard board;
    const Pairs& p = today_pairs;
    // The 13 in the last box is the sum of the day's counts, 1 + 12; the totals 120 and 7 take no
    // part in it.
    std::string expected = dos(
        esc + "[2J" + p.border2 + el + "\n" +
        text_box(p, "Todays Callers At ", "Unknown BBS") +
        el + "\n" +
        table_head(p) +
        row(p, "JOHN SMITH" + rep(" ", 18), "SPRINGFIELD, IL" + rep(" ", 13), "   1", " 120") +
        row(p, "mary jones" + rep(" ", 18), "Dallas, TX" + rep(" ", 18), "  12", "   7") +
        table_end(p) +
        text_box(p, "Total Calls Today ", "13") +
        el + "\n" + esc + "[0m");
    EXPECT_EQ(board.today(), expected);

    // The first bytes, spelled out once without any helper.
    std::string start = "\x1B[2J\x1B[0;30;44m\x1B[K\r\n\x1B[K\x1B[23C\x1B[0;30;47m\xD5\xCD" + rep("\xCD", 29) +
                        "\xCD\xB8\x1B[0;30;44m\x1B[K\r\n";
    EXPECT_EQ(read_file(board.file("TODAY.ANS")).substr(0, start.size()), start);
}

TEST(AnsiBulletin, YesterdaySelectsEachPairInTwoEscapes)
{
    AnsiBoard board;
    // 'y' leaves the screen clearing out, so the expected text starts without ESC [2J.
    board.config.clear_screen = 'y';
    const Pairs& p = yesterday_pairs;
    std::string expected = dos(
        p.border2 + el + "\n" +
        text_box(p, "Yesterdays Callers At ", "Unknown BBS") +
        el + "\n" +
        table_head(p) +
        row(p, "JOHN SMITH" + rep(" ", 18), "SPRINGFIELD, IL" + rep(" ", 13), "   1", " 120") +
        row(p, "mary jones" + rep(" ", 18), "Dallas, TX" + rep(" ", 18), "  12", "   7") +
        table_end(p) +
        text_box(p, "Total Calls Yesterday ", "13") +
        el + "\n" + esc + "[0m");
    EXPECT_EQ(board.yesterday(), expected);
    std::string start = "\x1B[0;30m\x1B[44m\x1B[K\r\n\x1B[K\x1B[21C\x1B[0;30m\x1B[47m\xD5";
    EXPECT_EQ(read_file(board.file("YESTER.ANS")).substr(0, start.size()), start);
}

// Counts of 32768, 40000 and 65535 and a day of 33,001 calls: the rows show
// the stored 16-bit counts as they count, the total their whole sum.
TEST(AnsiBulletin, CountsAboveThirtyTwoThousandAreShownAsTheyCount)
{
    for (bool today : {true, false}) {
        AnsiBoard board;
        // Takes the place of the constructor's two callers. As signed 16-bit values 40000 is
        // -25536 and 65535 is -1, so a signed reading would show negative numbers. The day's
        // counts, 32768 + 232 + 1, make 33001, itself above the signed limit of 32767.
        board.write_log(
            caller_record("ANN", "AKRON", static_cast<std::int16_t>(40000), static_cast<std::int16_t>(32768)) +
            caller_record("BOB", "BOSTON", static_cast<std::int16_t>(65535), 232) +
            caller_record("CY", "CAIRO", static_cast<std::int16_t>(32768), 1));
        const Pairs& p = today ? today_pairs : yesterday_pairs;
        std::string expected = dos(
            esc + "[2J" + p.border2 + el + "\n" +
            text_box(p, today ? "Todays Callers At " : "Yesterdays Callers At ", "Unknown BBS") +
            el + "\n" +
            table_head(p) +
            row(p, "ANN" + rep(" ", 25), "AKRON" + rep(" ", 23), "32768", "40000") +
            row(p, "BOB" + rep(" ", 25), "BOSTON" + rep(" ", 22), " 232", "65535") +
            row(p, "CY" + rep(" ", 26), "CAIRO" + rep(" ", 23), "   1", "32768") +
            table_end(p) +
            text_box(p, today ? "Total Calls Today " : "Total Calls Yesterday ", "33001") +
            el + "\n" + esc + "[0m");
        EXPECT_EQ(today ? board.today() : board.yesterday(), expected) << (today ? "today" : "yesterday");
        // The total's box, spelled out once: "Total Calls Today 33001" is 23
        // characters, so the box stands after 26 columns.
        if (today) {
            // Looks in the expected text, which the comparison above ties to the file, to check
            // the margin that text_box() worked out: 37 - 23 / 2 = 26.
            EXPECT_NE(expected.find(el + forward(26) + p.border1 + side + p.headr1 + " Total Calls Today " + p.name1 +
                                    "33001 "),
                      std::string::npos);
        }
    }
}

TEST(AnsiBulletin, WithoutTotalsBoxTheFileEndsAfterTheTableShadow)
{
    for (bool today : {true, false}) {
        AnsiBoard board;
        // 'y' drops the totals box; the blank line and the colour reset that follow it stay.
        board.config.totals_box = 'y';
        board.write_log("");
        const Pairs& p = today ? today_pairs : yesterday_pairs;
        std::string file = today ? board.today() : board.yesterday();
        std::string expected = dos(
            esc + "[2J" + p.border2 + el + "\n" +
            text_box(p, today ? "Todays Callers At " : "Yesterdays Callers At ", "Unknown BBS") +
            el + "\n" + table_head(p) + table_end(p) + el + "\n" + esc + "[0m");
        EXPECT_EQ(file, expected) << (today ? "today" : "yesterday");
    }
}

// An empty log is not a missing one: the table is drawn without rows and the total is 0, where a
// missing log gives the No Data box.
TEST(AnsiBulletin, AnEmptyLogStillGetsATotalsBoxOfNothing)
{
    AnsiBoard board;
    board.write_log("");
    const Pairs& p = today_pairs;
    std::string expected =
        dos(esc + "[2J" + p.border2 + el + "\n" + text_box(p, "Todays Callers At ", "Unknown BBS") + el + "\n" +
            table_head(p) + table_end(p) + text_box(p, "Total Calls Today ", "0") + el + "\n" + esc + "[0m");
    EXPECT_EQ(board.today(), expected);
    EXPECT_NE(expected.find(el + forward(28) + p.border1 + top_left), std::string::npos);
}

TEST(AnsiBulletin, WithoutALogEachDayGetsItsNoDataBoxAtColumnSixteen)
{
    for (bool today : {true, false}) {
        AnsiBoard board;
        ::unlink(board.log_file().c_str());
        // The name appears nowhere in the expected text, and the box keeps its fixed column.
        BoardOnDriveB::set(board.config.bbs_name, "A Name That Moves Nothing");
        const Pairs& p = today ? today_pairs : yesterday_pairs;
        std::string box = el + esc + "[16C";
        std::string blank = box + p.border1 + frame_side + rep(" ", 39) + frame_side;
        std::string shadow = p.shadow2 + full_block + full_block + "\n";
        // The frame covers columns 16 to 56 and its shadow 57 and 58; the bottom shadow starts at
        // 25, so its 34 blocks end at 58 too. Unlike the full bulletin, this one has the colour
        // reset before its last line break.
        std::string expected = dos(
            esc + "[2J" + p.border2 + el + "\n" + rep(el + "\n", 6) +
            box + p.border1 + frame_top_left + rep(line, 39) + frame_top_right + p.border2 + "\n" +
            blank + p.border2 + "\n" +
            box + p.border1 + frame_side + " " + p.subject1 + "     No Data Currently On File       " + p.border1 +
            " " + frame_side + shadow +
            blank + shadow +
            box + p.border1 + frame_side + " " + p.subject1 +
            (today ? "         For Todays Callers          " : "       For Yesterdays Callers        ") +
            p.border1 + " " + frame_side + shadow +
            blank + shadow +
            box + p.border1 + frame_bottom_left + rep(line, 39) + frame_bottom_right + shadow +
            el + esc + "[25C" + rep(full_block, 34) + "\n" +
            rep(el + "\n", 6) + el + esc + "[0m\n");
        EXPECT_EQ(today ? board.today() : board.yesterday(), expected) << (today ? "today" : "yesterday");
    }
}

// Every PC colour through both tables: red and blue bits exchanged, 8-15
// bold. Numbers out of range keep their low bits (4 for foregrounds, 3 for
// backgrounds), so no lookup leaves its table.
TEST(AnsiBulletin, EachPcColourSelectsItsAnsiColour)
{
    // For example 3 is binary 011, which becomes 110 with red and blue exchanged, hence 36. 12 is
    // the bold bit plus 4, hence 1;31, while as a background it loses that bit and gives 41. -1
    // has all its bits set and acts as 15.
    struct Case {
        std::int16_t colour;
        std::string fg;   // User slot, as the digit pair after ESC [
        std::string bg;   // BkGnd1 slot
    } cases[] = {
        {0, "0;30", "40"},  {1, "0;34", "44"},  {2, "0;32", "42"},  {3, "0;36", "46"},
        {4, "0;31", "41"},  {5, "0;35", "45"},  {6, "0;33", "43"},  {7, "0;37", "47"},
        {8, "1;30", "40"},  {9, "1;34", "44"},  {10, "1;32", "42"}, {11, "1;36", "46"},
        {12, "1;31", "41"}, {13, "1;35", "45"}, {14, "1;33", "43"}, {15, "1;37", "47"},
        {16, "0;30", "40"}, {-1, "1;37", "47"}, {31, "1;37", "47"}, {-32768, "0;30", "40"},
    };
    for (const Case& c : cases) {
        AnsiBoard board;
        board.config.colors[slot_user] = c.colour;
        board.config.colors[slot_bkgnd1] = c.colour;
        board.write_log(caller_record("JOHN SMITH", "X", 1, 1));
        SCOPED_TRACE(c.colour);
        std::string today = board.today();
        // The name is part of the search, so the pair must stand right before the caller's name;
        // the same colours in another slot do not satisfy it.
        std::string user_today = esc + "[" + c.fg + ";" + c.bg + "m JOHN SMITH ";
        EXPECT_NE(today.find(user_today), std::string::npos);
        std::string yesterday = board.yesterday();
        std::string user_yesterday = esc + "[" + c.fg + "m" + esc + "[" + c.bg + "m JOHN SMITH ";
        EXPECT_NE(yesterday.find(user_yesterday), std::string::npos);
    }
}

}  // namespace
}  // namespace zelk
