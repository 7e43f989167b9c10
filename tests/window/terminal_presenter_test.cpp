#include "window/terminal_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/vterm.h"
#include "window/cp437.h"

namespace zelk {
namespace {

TEST(TerminalPresenter, AttributeToSgr)
{
    const struct {
        std::uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "0;37;40"},     // light grey on black
        {0x01, "0;34;40"},     // blue
        {0x04, "0;31;40"},     // red
        {0x06, "0;33;40"},     // brown
        {0x1E, "0;93;44"},     // yellow on blue
        {0x4C, "0;91;41"},     // light red on red
        {0x08, "0;90;40"},     // dark grey
        {0x3B, "0;96;46"},     // light cyan on cyan
        {0x5D, "0;95;45"},     // light magenta on magenta
        {0x70, "0;30;47"},     // black on light grey
        {0xCF, "0;5;97;41"},   // blinking white on red
        {0x8C, "0;5;91;40"},   // blinking light red
    };
    for (const auto& c : cases)
        EXPECT_EQ(attr_sgr(c.attr), c.sgr) << static_cast<int>(c.attr);
}

// ANSI palette index of each PC colour: red and blue change places.
constexpr int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Every glyph and every attribute, in changing pairs.
void fill_all(ScreenMemory& m)
{
    for (int i = 0; i < screen_width * screen_height; ++i)
        m.cells[i / screen_width][i % screen_width] =
            Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 11 + i / 256) % 256)};
}

// `scrolled`: the terminal has moved the picture up by that many lines, so
// memory row r stands on terminal row r - scrolled (rows above are gone).
void expect_shows(const test::Vterm& vt, const ScreenMemory& m, int columns = screen_width, int rows = screen_height,
                  int scrolled = 0)
{
    for (int row = 1 + scrolled; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            const Cell& want = m.cells[row - 1][column - 1];
            test::VtermCell got = vt.cell(column, row - scrolled);
            SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
            ASSERT_EQ(got.glyph, cp437_code_point(want.ch));
            ASSERT_EQ(got.fg, ansi_of_pc[want.attr & 0x0F]);
            ASSERT_EQ(got.bg, ansi_of_pc[(want.attr >> 4) & 0x07]);
            ASSERT_EQ(got.blink, (want.attr & 0x80) != 0);
        }
}

TEST(TerminalPresenter, FirstFrameShowsEveryGlyphAndAttribute)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemory memory;
    fill_all(memory);
    TerminalPicture picture;
    test::Vterm vt(25, 80);
    vt.feed("some earlier output\r\n\x1b[1;31mleft in red");
    vt.feed(present_frame(picture, memory, {12, 7, true}));
    expect_shows(vt, memory);
    EXPECT_EQ(vt.cursor_column(), 12);
    EXPECT_EQ(vt.cursor_row(), 7);
    EXPECT_TRUE(vt.cursor_visible());
}

TEST(TerminalPresenter, LaterFramesSendOnlyTheChanges)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemory memory;
    fill_all(memory);
    TerminalPicture picture;
    test::Vterm vt(25, 80);
    std::string first = present_frame(picture, memory, {1, 1, false});
    vt.feed(first);
    EXPECT_FALSE(vt.cursor_visible());

    EXPECT_EQ(present_frame(picture, memory, {1, 1, false}), "");

    memory.cells[0][0] = Cell{'Z', 0x9E};    // blinking yellow on blue
    memory.cells[0][1] = Cell{0xCD, 0x1E};   // blink goes off next door
    memory.cells[24][79] = Cell{0xDB, 0x4F};  // the last cell
    memory.cells[12][40] = Cell{0x01, 0x70};
    std::string update = present_frame(picture, memory, {41, 13, true});
    vt.feed(update);
    EXPECT_LT(update.size(), 140u) << "a full frame was " << first.size() << " bytes";
    expect_shows(vt, memory);
    EXPECT_EQ(vt.cursor_column(), 41);
    EXPECT_EQ(vt.cursor_row(), 13);
    EXPECT_TRUE(vt.cursor_visible());

    std::string moved = present_frame(picture, memory, {5, 20, true});
    vt.feed(moved);
    EXPECT_LT(moved.size(), 12u);
    EXPECT_EQ(vt.cursor_column(), 5);
    EXPECT_EQ(vt.cursor_row(), 20);

    vt.feed(present_frame(picture, memory, {5, 20, false}));
    EXPECT_FALSE(vt.cursor_visible());
}

TEST(TerminalPresenter, SmallTerminalShowsWhatFitsAndRedrawsWhenItGrows)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemory memory;
    fill_all(memory);
    TerminalPicture picture;
    picture_resize(picture, 60, 20);
    test::Vterm vt(20, 60);
    vt.feed(present_frame(picture, memory, {70, 22, true}));
    expect_shows(vt, memory, 60, 20);  // nothing wrapped or scrolled
    EXPECT_FALSE(vt.cursor_visible()) << "the cursor's place is off this terminal";

    memory.cells[3][3] = Cell{'x', 0x2F};
    memory.cells[3][70] = Cell{'y', 0x2F};  // off the terminal
    vt.feed(present_frame(picture, memory, {4, 4, true}));
    expect_shows(vt, memory, 60, 20);
    EXPECT_TRUE(vt.cursor_visible());

    vt.resize(25, 80);
    picture_resize(picture, 80, 25);
    vt.feed(present_frame(picture, memory, {4, 4, true}));
    expect_shows(vt, memory);
}

TEST(TerminalPresenter, LeavingGivesDefaultColoursAndTheCursorBack)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemory memory;
    fill_all(memory);
    TerminalPicture picture;
    test::Vterm vt(25, 80);
    vt.feed(present_frame(picture, memory, {1, 1, false}));
    vt.feed(leave_frame(picture, {79, 24, true}));
    EXPECT_EQ(vt.cursor_column(), 79);
    EXPECT_EQ(vt.cursor_row(), 24);
    EXPECT_TRUE(vt.cursor_visible());
    vt.feed("$");
    test::VtermCell typed = vt.cell(79, 24);
    EXPECT_EQ(typed.glyph, U'$');
    EXPECT_EQ(typed.fg, -1);
    EXPECT_EQ(typed.bg, -1);
    EXPECT_FALSE(typed.blink);
    // The picture itself stays.
    expect_shows(vt, memory, 80, 23);
}

TEST(TerminalPresenter, HandingBackPutsWhatComesNextOnTheLineBelowThePicture)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemory memory;
    fill_all(memory);
    struct Case {
        int columns, rows;
        int next_row;  // where the shell's next line starts
        int scrolled;  // lines the picture moved up to make room for it
    } cases[] = {
        {100, 30, 26, 0},  // room below: the picture stays where it is
        {80, 25, 25, 1},   // a full terminal scrolls one line, as DOS did
        {50, 18, 18, 1},   // the part that fits, scrolled the same way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        TerminalPicture picture;
        picture_resize(picture, c.columns, c.rows);
        test::Vterm vt(c.rows, c.columns);
        vt.feed(present_frame(picture, memory, {79, 24, true}));  // the exit handler's cursor
        vt.feed(hand_back_frame(picture));
        EXPECT_TRUE(vt.cursor_visible());
        EXPECT_EQ(vt.cursor_column(), 1);
        EXPECT_EQ(vt.cursor_row(), c.next_row);
        vt.feed("$ ");
        test::VtermCell typed = vt.cell(1, c.next_row);
        EXPECT_EQ(typed.glyph, U'$');
        EXPECT_EQ(typed.fg, -1);
        EXPECT_EQ(typed.bg, -1);
        expect_shows(vt, memory, std::min(c.columns, screen_width), std::min(c.rows, screen_height), c.scrolled);
    }
}

}  // namespace
}  // namespace zelk
