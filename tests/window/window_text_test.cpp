// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/window_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "window/console.h"
#include "window/text_window.h"

namespace zelk {
namespace {

using test::Picture;
using test::put_text;
using test::rep;
using test::screen_is;
using test::screen_shot;

// Colours of the pictures below.
const std::map<char, std::uint8_t> colors = {
    {'W', 0x1F},  // white on blue: the window's own colours
    {'Y', 0x1E},  // yellow on blue
    {'h', 0x4E},  // what was drawn over the window
    {'k', 0x00},  // black shadow
    {'d', 0x08},  // dark grey shadow
};

// The fixture gives each test a console on a scripted backend, a patterned screen and a shown
// window `w`. Tests change something and then compare the screen with `before`, naming only the
// cells that should differ. An empty picture therefore means that nothing changed, and "·" with
// "." inside a picture means a cell still as it was in `before`.
struct WindowText : ::testing::Test {
    ScriptedBackend backend;
    // Has to be taken again after every change that a test does not want to check, as fresh_window
    // and draw_over_row do. A stale copy would count such a change as a difference.
    test::ScreenShot before{};
    TextWindow w;  // frame columns 20-61 (40 inside), rows 5-10, no shadow
    void SetUp() override
    {
        // The backend goes in before the console is reset and the pattern drawn, and fresh_window
        // comes last because `before` must hold the window as well as the pattern around it.
        set_console_backend(&backend);
        console_reset();
        test::fill_screen_pattern();
        fresh_window();
    }
    // Opens and shows `w` again, so that no cell keeps a colour of an earlier case.
    void fresh_window()
    {
        ASSERT_EQ(
            text_window_open(w, Rect{20, 5, 61, 10}, Background::blue, Color::white, Frame::double_line, Shadow::none),
            0);
        text_window_show(w);
        before = screen_shot();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the reset still has the backend, and the pointer is taken back
        // before the fixture, and `backend` with it, is destroyed.
        console_reset();
        set_console_backend(nullptr);
    }
    // Something drawn over the shown window's row, so that what a write
    // redraws can be told from what it leaves.
    void draw_over_row(int screen_row, int from = 20, int to = 61)
    {
        // Both ends are included, hence the + 1: the default 20 to 61 gives 42 cells, the borders
        // among them. The drawing goes straight to the screen and not through the window, so a
        // redraw brings back what the window holds and not the "#".
        put_text(from, screen_row, rep("#", to - from + 1), 0x4E);
        before = screen_shot();
    }
};

// Where a line lands for each column code, over a row of dashes. `drawn_over`
// covers the row on the screen first, so that what the write redraws can be
// told from what it leaves.
TEST_F(WindowText, WhereALineGoes)
{
    // The count decides where the codes 202 and 203 start a line. In the 40 inside cells a centred
    // line leaves (39 - count) / 2 cells before it and a right-hand one 39 - count: with 13 that
    // is 13 and 26, with 14 it is 12 and 25.
    const std::string text = "Fourteen chars";  // 14 characters, counted as 13
    // A leading line feed takes no cell but makes the count one larger than
    // the characters after the first, so the line sits one step further left.
    const std::string fed = "\n" + text;  // counted as 14
    const std::string text50 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
    // 40 characters is the limit from the border too: for column 0 the cut line fills screen
    // columns 20-59 and leaves the dash in column 60.
    const std::string cut = text50.substr(0, 40);  // what fits of it
    const std::string y14 = rep("Y", 14);
    struct Case {
        // A reference to one of the strings above, which live as long as the table does.
        const std::string& line;
        // A plain int, so that the table can also hold values such as -3, 199 and 300. From 1 on,
        // a column counts from the first inside cell: 5 lands on screen column 20 + 1 + 5 = 26,
        // and 39 on column 60, the last one inside. Column 0 is the border cell itself, column 20.
        int column;
        bool drawn_over;
        std::string chars, colors;  // screen row 6, columns 20-61
    } cases[] = {
        {text, 202, true, "·" + rep("-", 13) + text + rep("-", 13) + "·", "." + rep("W", 13) + y14 + rep("W", 13) + "."},
        {text, 203, true, "·" + rep("-", 26) + text + "·", "." + rep("W", 26) + y14 + "."},
        {text, 200, true, "·" + text + rep(" ", 26) + "·", "." + y14 + rep("Y", 26) + "."},
        {text, 201, true, "·" + text + rep("-", 26) + "·", "." + y14 + rep("W", 26) + "."},
        {text, -3, true, "·" + text + rep("-", 26) + "·", "." + y14 + rep("W", 26) + "."},
        {text, 0, true, text + rep("-", 27) + "·", y14 + rep("W", 27) + "."},
        {text, 5, true, "·" + rep("-", 5) + text + rep("-", 21) + "·", "." + rep("W", 5) + y14 + rep("W", 21) + "."},
        {text, 39, true, "·" + rep("-", 39) + "F·", "." + rep("W", 39) + "Y."},
        {text, 40, true, "·" + rep("-", 40) + "·", "." + rep("W", 40) + "."},  // nothing fits, the row is redrawn
        {text, 60, true, "·" + rep("-", 40) + "·", "." + rep("W", 40) + "."},
        {text, 61, true, rep("·", 42), rep(".", 42)},  // `right` and above: not even redrawn
        {text, 199, true, rep("·", 42), rep(".", 42)},
        {text, 300, true, rep("·", 42), rep(".", 42)},

        {fed, 202, false, "║" + rep("-", 12) + text + rep("-", 14) + "║", "W" + rep("W", 12) + y14 + rep("W", 14) + "W"},
        {fed, 203, false, "║" + rep("-", 25) + text + "-║", "W" + rep("W", 25) + y14 + "WW"},
        {fed, 200, false, "║" + text + rep(" ", 25) + "-║", "W" + y14 + rep("Y", 25) + "WW"},

        {text50, 201, false, "║" + cut + "║", "W" + rep("Y", 40) + "W"},
        {text50, 200, false, "║" + cut + "║", "W" + rep("Y", 40) + "W"},
        {text50, 202, false, "║" + cut + "║", "W" + rep("Y", 40) + "W"},
        {text50, 203, false, "║" + cut + "║", "W" + rep("Y", 40) + "W"},
        {text50, 0, false, cut + "-║", rep("Y", 40) + "WW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " for \"" << c.line << "\"");
        fresh_window();
        // The dashes fill all 40 inside cells, so a blank in a picture can only come from the
        // write under test. This is how code 200, which pads with blanks in the text's colour, is
        // told from 201, which leaves the rest of the row alone.
        text_window_write(w, Column::left, 1, Background::blue, Color::white, rep("-", 40).c_str());
        // Where this is skipped, `before` is still the empty window from before the dashes. The
        // pictures of those cases therefore spell out all 42 cells and use no "·".
        if (c.drawn_over)
            draw_over_row(6);
        text_window_write(w, Column{c.column}, 1, Background::blue, Color::yellow, c.line.c_str());
        EXPECT_TRUE(screen_is(before, {20, 6, {c.chars}, {c.colors}, colors}));
    }
}

// Row 0 is the top border (screen row 5) and row 5 the bottom one (screen row 10); a title
// replaces the frame characters there. Rows -1 and 6 lie just outside and must change nothing.
// "Title" counts as 4, so (39 - 4) / 2 = 17 cells stay before it and it starts in column 38.
TEST_F(WindowText, RowsOverTheBordersAndOutsideTheWindow)
{
    struct Case {
        int row;
        Picture want;
    } cases[] = {
        {0, {20, 5, {"╔" + rep("═", 17) + "Title" + rep("═", 18) + "╗"}, {rep("W", 18) + "YYYYY" + rep("W", 19)}, colors}},
        {5, {20, 10, {"╚" + rep("═", 17) + "Title" + rep("═", 18) + "╝"}, {rep("W", 18) + "YYYYY" + rep("W", 19)}, colors}},
        {3, {37, 8, {" Title"}, {"WYYYYY"}, colors}},
        {-1, {}},
        {6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A new window for each case, as a title stays in the image of the window it was written
        // to. It has the place and look of `w`, so showing it covers the last case's title and
        // `before` from SetUp still fits.
        TextWindow fresh;
        static_cast<void>(text_window_open(fresh, Rect{20, 5, 61, 10}, Background::blue, Color::white,
                                           Frame::double_line, Shadow::none));
        text_window_show(fresh);
        text_window_write(fresh, Column::centred, c.row, Background::blue, Color::yellow, "Title");
        EXPECT_TRUE(screen_is(before, c.want));
        text_window_show(fresh);  // the image holds no more than the screen showed
        EXPECT_TRUE(screen_is(before, c.want));
    }
}

// Two slashes and a letter from the colour table change the text colour for what follows and take
// no cell; the background stays. With a letter that is not in the table, or with no letter at all,
// the slashes are drawn as they stand.
TEST_F(WindowText, ColourMarkup)
{
    struct Case {
        const char* text;
        int column, text_color;
        int first_column;            // on screen row 6
        std::string chars, colors;  // from first_column on
    } cases[] = {
        {"//YWord", 201, 15, 21, "Word", "YYYY"},
        {"//ZWord", 201, 15, 21, "//ZWord", "WWWWWWW"},
        {"///WWord", 201, 14, 21, "/Word", "YWWWW"},
        {"////Yab", 201, 15, 21, "//ab", "WWYY"},  // the second slash begins the markup
        {"//Rred//Ggreen", 201, 15, 21, "redgreen", "RRRGGGGG"},
        {"a/Yb", 201, 15, 21, "a/Yb", "WWWW"},
        {"a//yb", 201, 15, 21, "a//yb", "WWWWW"},  // no lower-case y in the table
        {"ab//", 201, 15, 21, "ab//", "WWWW"},
        {"ab//Y", 201, 15, 21, "ab", "WW"},
        {"//k//Wx", 201, 14, 21, "x", "W"},
        {"x//Yabc", 202, 15, 39, "xabc", "WYYY"},  // the markup takes no place in the count
    };
    std::map<char, std::uint8_t> legend = colors;
    // Only the low half differs from the other colours on blue: the markup leaves the 1 of the
    // background in the high half.
    legend['R'] = 0x1C;
    legend['G'] = 0x1A;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fresh_window();
        text_window_write(w, Column{c.column}, 1, Background::blue, Color{c.text_color}, c.text);
        EXPECT_TRUE(screen_is(before, {c.first_column, 6, {c.chars}, {c.colors}, legend}));
    }
}

// The attribute byte has the blink bit and background in its high half and the text colour in its
// low half. Background -1 keeps the high half, so 0x9E with text colour 2 becomes 0x92, still
// blinking. Background 4 replaces it, blink included: 0x9E becomes 0x4E. Text colour -1 keeps the
// E.
TEST_F(WindowText, ColourMinusOneKeepsWhatTheCellHas)
{
    struct Case {
        int background, text_color;
        std::uint8_t attr;
    } cases[] = {
        {-1, -1, 0x9E},  // blinking yellow on blue, as written first
        {-1, 2, 0x92},
        {-1, 128 + 2, 0x92},  // blinking over blinking stays blinking
        {4, -1, 0x4E},
        {4, 2, 0x42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background << "/" << c.text_color);
        // Written anew for each case, because -1 takes over whatever the cell has and the last
        // case has changed it.
        text_window_write(w, Column::left, 1, Background::blue, blinking(Color::yellow), "abcd");
        text_window_write(w, Column::left, 1, Background{c.background}, Color{c.text_color}, "WXYZ");
        EXPECT_TRUE(screen_is(before, {21, 6, {"WXYZ"}, {"AAAA"}, {{'A', c.attr}}}));
    }
}

// Four attributes are all that is left here: background 1 gives 0x08 or, with the bright colours
// 14 and 15, 0x0F; background 6 gives 0x70 or 0x7F. A colour set by markup is reduced in the same
// way, so "//Y" on background 6 turns 0x70 into 0x7F.
TEST_F(WindowText, MonochromeReducesTheColoursOfEveryWrite)
{
    struct Case {
        int background, text_color;
        const char* text;
        std::string chars, colors;
    } cases[] = {
        {1, 14, "abcd", "abcd", "WWWW"},
        {1, 7, "abcd", "abcd", "GGGG"},
        {6, 7, "abcd", "abcd", "BBBB"},
        {6, 14, "abcd", "abcd", "IIII"},
        {-1, -1, "abcd", "abcd", "GGGG"},  // "keep" is lost on such a display
        {1, 15, "a//rbc", "abc", "WGG"},
        {6, 7, "a//Ybc", "abc", "BII"},
    };
    const std::map<char, std::uint8_t> mono = {{'W', 0x0F}, {'G', 0x08}, {'B', 0x70}, {'I', 0x7F}};
    // SetUp has opened `w` before this switch, so each case opens a window of its own under the
    // new mode and takes `before` again once it is shown.
    console_set_text_mode_for_testing(mode_mono);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background << "/" << c.text_color << " " << c.text);
        TextWindow m;
        static_cast<void>(text_window_open(m, Rect{20, 5, 61, 10}, Background::blue, Color::yellow, Frame::double_line,
                                           Shadow::none));
        text_window_show(m);
        before = screen_shot();
        text_window_write(m, Column::left, 1, Background{c.background}, Color{c.text_color}, c.text);
        EXPECT_TRUE(screen_is(before, {21, 6, {c.chars}, {c.colors}, mono}));
    }
}

TEST_F(WindowText, WritesToAHiddenWindowWaitForTheShowing)
{
    // Kept from before the hiding. The last check compares with it, so the window must come back
    // exactly as it was but for the five new letters.
    const test::ScreenShot shown = before;
    text_window_hide(w);
    before = screen_shot();
    text_window_write(w, Column::left, 2, Background::blue, Color::yellow, "later");
    EXPECT_TRUE(screen_is(before, {}));
    text_window_show(w);
    EXPECT_TRUE(screen_is(shown, {21, 7, {"later"}, {"YYYYY"}, colors}));
}

// The redraw covers the record's columns left + 1 to right - 1, so with a
// shadow it takes in the shadow's first column.
TEST_F(WindowText, RedrawOfAShadowedWindowsRow)
{
    TextWindow s;
    static_cast<void>(
        text_window_open(s, Rect{20, 5, 61, 10}, Background::blue, Color::white, Frame::double_line, Shadow::black));
    text_window_show(s);
    draw_over_row(6, 18, 65);
    text_window_write(s, Column::left, 1, Background::blue, Color::yellow, "x");
    EXPECT_TRUE(screen_is(before, {18, 6,
                                   {"···x" + rep(" ", 39) + "║█···"},
                                   {"...Y" + rep("W", 40) + "k..."},
                                   colors}));
    // Covers the "x" as well. It reappears beside the new "y" because the redraw takes the whole
    // row from the window and not just the text being written.
    draw_over_row(6, 18, 65);
    text_window_write(s, Column::left_border, 1, Background::blue, Color::yellow, "y");
    EXPECT_TRUE(screen_is(before, {18, 6,
                                   {"··yx" + rep(" ", 39) + "║█···"},
                                   {"..YY" + rep("W", 40) + "k..."},
                                   colors}));
}

// Clearing blanks characters but leaves every colour: the cells of "hello" stay yellow on red.
// With frame 2 the border row is not touched and "AB" survives; with frame 0 the ring is blanked
// too and only the colours of "AB" remain.
TEST_F(WindowText, ClearKeepsADrawnBorderAndBlanksABlankOne)
{
    struct Case {
        int border;
        std::vector<std::string> chars, colors;  // columns 10-27, rows 3-8
    } cases[] = {
        {2,
         {"AB" + rep("═", 13) + "╗··", "║" + rep(" ", 14) + "║██", "║" + rep(" ", 14) + "║██",
          "║" + rep(" ", 14) + "║██", "╚" + rep("═", 14) + "╝██", "·" + rep("█", 17)},
         {"hh" + rep("W", 14) + "..", rep("W", 16) + "kk", "W" + rep("h", 5) + rep("W", 10) + "kk",
          rep("W", 16) + "kk", rep("W", 16) + "kk", "." + rep("k", 17)}},
        {0,
         {rep(" ", 16) + "··", rep(" ", 16) + "██", rep(" ", 16) + "██", rep(" ", 16) + "██",
          rep(" ", 16) + "██", "·" + rep("█", 17)},
         {"hh" + rep("W", 14) + "..", rep("W", 16) + "kk", "W" + rep("h", 5) + rep("W", 10) + "kk",
          rep("W", 16) + "kk", rep("W", 16) + "kk", "." + rep("k", 17)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        // Paints over `w` and the window of the last case, so that the cells marked "·" around the
        // window are plain pattern.
        test::fill_screen_pattern();
        before = screen_shot();
        TextWindow v;
        static_cast<void>(
            text_window_open(v, Rect{10, 3, 25, 7}, Background::blue, Color::white, Frame{c.border}, Shadow::black));
        text_window_write(v, Column::left_border, 0, Background::red, Color::yellow, "AB");
        text_window_write(v, Column::left, 2, Background::red, Color::yellow, "hello");
        text_window_show(v);
        text_window_clear(v);
        EXPECT_TRUE(screen_is(before, {10, 3, c.chars, c.colors, colors}));
    }
}

TEST_F(WindowText, ClearOfAHiddenWindowWaitsForTheShowing)
{
    const test::ScreenShot shown = before;
    text_window_write(w, Column::left, 1, Background::blue, Color::yellow, "text");
    text_window_hide(w);
    before = screen_shot();
    text_window_clear(w);
    EXPECT_TRUE(screen_is(before, {}));
    text_window_show(w);
    EXPECT_TRUE(screen_is(shown, {21, 6, {"    "}, {"YYYY"}, colors}));
}

// The text keeps its own colour and gets the new background: "Yellow" goes from 0x1E to 0x4E. The
// border ring changes to 0x4F whether it is drawn or blank, and the shadow stays as it was.
TEST_F(WindowText, SetColorsRecoloursTheRingAndTheBackground)
{
    struct Case {
        int border;
        std::string top, middle, text_row;
    } cases[] = {
        {2, "╔" + rep("═", 14) + "╗··", "║" + rep(" ", 14) + "║██", "║Yellow" + rep(" ", 8) + "║██"},
        {0, rep(" ", 16) + "··", rep(" ", 16) + "██", " Yellow" + rep(" ", 9) + "██"},
    };
    const std::map<char, std::uint8_t> legend = {{'F', 0x4F}, {'E', 0x4E}, {'k', 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        test::fill_screen_pattern();
        before = screen_shot();
        TextWindow v;
        static_cast<void>(
            text_window_open(v, Rect{10, 3, 25, 7}, Background::blue, Color::white, Frame{c.border}, Shadow::black));
        text_window_write(v, Column::left, 2, Background::blue, Color::yellow, "Yellow");
        text_window_show(v);
        text_window_set_colors(v, Background::red, Color::white);
        const std::string bottom = c.border == 2 ? "╚" + rep("═", 14) + "╝██" : c.middle;
        EXPECT_TRUE(screen_is(before, {10, 3,
                                       {c.top, c.middle, c.text_row, c.middle, bottom, "·" + rep("█", 17)},
                                       {rep("F", 16) + "..", rep("F", 16) + "kk",
                                        "F" + rep("E", 6) + rep("F", 9) + "kk", rep("F", 16) + "kk",
                                        rep("F", 16) + "kk", "." + rep("k", 17)},
                                       legend}));
    }
}

// The new background replaces the whole high half of the attribute, so 0x9E becomes 0x4E. If the
// blink bit were kept it would be 0xCE.
TEST_F(WindowText, SetColorsClearsTheBlinkOfTheInside)
{
    text_window_write(w, Column::left, 1, Background::blue, blinking(Color::yellow), "blink");
    text_window_set_colors(w, Background::red, Color::white);
    const std::string inside = "║" + rep(" ", 40) + "║";
    EXPECT_TRUE(screen_is(before, {20, 5,
                                   {"╔" + rep("═", 40) + "╗", "║blink" + rep(" ", 35) + "║", inside, inside, inside,
                                    "╚" + rep("═", 40) + "╝"},
                                   {rep("F", 42), "F" + rep("E", 5) + rep("F", 36), rep("F", 42), rep("F", 42),
                                    rep("F", 42), rep("F", 42)},
                                   {{'F', 0x4F}, {'E', 0x4E}}}));
}

// Line feeds make the text long without filling cells, so what is left of "ab" shows where the cut
// fell: 4093 + 2 = 4095 fits, and 4094 + 2 = 4096 loses the "b".
TEST_F(WindowText, PrintfTakesTextsOfUpTo4095Characters)
{
    struct Case {
        int line_feeds;       // before "ab": they take no cell
        std::string shown;  // from column 21 of row 6
    } cases[] = {
        {4093, "ab"},  // 4095 characters in all
        {4094, "a"},   // the 4096th is cut
        {10000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line_feeds);
        // Without a new window the "b" of the first case would still stand beside the "a" of the
        // second.
        fresh_window();
        const std::string text = std::string(static_cast<std::size_t>(c.line_feeds), '\n') + "ab";
        // Column::left, because the line feeds enter the count and would shift a centred or
        // right-hand line.
        text_window_printf(w, Column::left, 1, Background::blue, Color::yellow, "%s", text.c_str());
        EXPECT_TRUE(screen_is(before, {21, 6, {c.shown}, {rep("Y", static_cast<int>(c.shown.size()))}, colors}));
    }
}

TEST_F(WindowText, PrintfFormatsItsValues)
{
    // The place is worked out from the formatted text and not from the format: "12 Callers" counts
    // as 9, (39 - 9) / 2 = 15, and 21 + 15 = 36.
    text_window_printf(w, Column::centred, 1, Background::blue, Color::yellow, "%d Callers", 12);
    EXPECT_TRUE(screen_is(before, {36, 6, {"12 Callers"}, {rep("Y", 10)}, colors}));
}

}  // namespace
}  // namespace zelk
