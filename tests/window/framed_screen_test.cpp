// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/framed_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/console_setup.h"
#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

using test::Picture;
using test::rep;
using test::screen_is;
using test::screen_shot;

// Draws frames, shadows and centred lines on the console and compares the screen with pictures
// written out as text. The fixture gives each test a reset console and a patterned screen, with a
// shot of that pattern in `before`. In a picture a dot stands for a cell that must still match the
// shot, so stray writes show up as well as missing ones. Window edges are screen columns and rows,
// while the cursor counts from 1 inside the window. The ShadowFractions tests check the shadow's
// arithmetic alone and need no console.
struct Console : ::testing::Test {
    ScriptedBackend backend;
    test::ScreenShot before{};
    void SetUp() override
    {
        set_console_backend(&backend);
        install_exit_handler(nullptr);
        console_reset();
        // The pattern must be in place before the shot is taken. Filling it again later gives the
        // same cells, so one shot serves all the cases of a test.
        test::fill_screen_pattern();
        before = screen_shot();
        // 0 lets allocations succeed; the tests that need a failure pass 1. It is cleared on both
        // sides of a test so that a refusal left over cannot reach the next one.
        framed_screen_refuse_allocation(0);
    }
    void TearDown() override
    {
        framed_screen_refuse_allocation(0);
        install_exit_handler(nullptr);
        console_reset();
        // The backend is a member of the fixture and dies with it, so the console must not keep
        // its address.
        set_console_backend(nullptr);
    }
};

// Edges count from 1 and are part of the window, so its width is right - left + 1.
struct Window {
    int left, top, right, bottom;
};

void expect_window(Window want)
{
    const ConsoleState& con = console_state();
    EXPECT_EQ(con.left, want.left);
    EXPECT_EQ(con.top, want.top);
    EXPECT_EQ(con.right, want.right);
    EXPECT_EQ(con.bottom, want.bottom);
}

// The position is relative to the window: (1, 1) in a window whose left edge is 21 is screen
// column 21.
void expect_cursor(int x, int y)
{
    EXPECT_EQ(console_state().x, x);
    EXPECT_EQ(console_state().y, y);
}

// Results are cut towards zero and lose their sign. The double nearest 0.15 lies just below it, so
// span 20 gives 2.99... and then 2, not 3; in the same way 40 gives 5 and 60 gives 8. The double
// nearest 0.2 lies just above it, so span 5 gives a full 1.
TEST(ShadowFractions, SpansAsTheStoredConstantsGiveThem)
{
    struct Case {
        int span, fifth, three_twentieths;
    } cases[] = {
        {0, 0, 0},   {4, 0, 0},   {5, 1, 0},    {6, 1, 0},    {7, 1, 1},    {13, 2, 1},  {14, 2, 2},
        {19, 3, 2},  {20, 4, 2},  {21, 4, 3},   {40, 8, 5},   {41, 8, 6},   {60, 12, 8}, {79, 15, 11},
        {-6, 1, 0},  {-20, 4, 2}, {-41, 8, 6},  {-5, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shadow_fifth(c.span), c.fifth) << c.span;
        EXPECT_EQ(shadow_three_twentieths(c.span), c.three_twentieths) << c.span;
    }
}

// The constants multiplied with a 64-bit significand: long double on this
// platform, the arithmetic the figures come from.
TEST(ShadowFractions, AgreeWithExtendedPrecisionProducts)
{
    // With fewer bits the product itself is rounded: in plain double 20 x 0.15 comes out as
    // exactly 3, and the check would ask for the wrong figure.
    if (std::numeric_limits<long double>::digits < 64)
        GTEST_SKIP() << "no 64-bit significand here";
    // These stay double, because the small error of the stored constants is part of the result;
    // only the product is widened.
    const double fifth = 0.2;
    const double three_twentieths = 0.15;
    for (int span = -200; span <= 200; ++span) {
        auto product = [span](double constant) {
            return static_cast<int>(std::fabs(std::trunc(static_cast<long double>(span) * constant)));
        };
        EXPECT_EQ(shadow_fifth(span), product(fifth)) << span;
        EXPECT_EQ(shadow_three_twentieths(span), product(three_twentieths)) << span;
    }
}

TEST_F(Console, FramedScreenRedDoubleFrameWithDarkGreyShadow)
{
    console_set_wrap(false);  // left on afterwards whatever it was
    // The rectangle includes the frame: columns 20 to 61 are 42 cells, 40 of them inside. The
    // shadow reaches two columns further right and one row further down. Its right part starts a
    // fifth of the height span 5 below the top, on row 6. Its bottom part starts 0.15 of the width
    // span 41 in, 6 columns, which leaves 44 - 6 = 38 cells.
    EXPECT_EQ(framed_screen(Rect{20, 5, 61, 10}, Background::red, Color::white, Frame::double_line,
                            shadow_in(Color::dark_grey)),
              0);

    const std::string edge = rep("═", 40), inside = "║" + rep(" ", 40) + "║██";
    const std::string frame_colors = rep("F", 42);
    EXPECT_TRUE(screen_is(before, {20, 5,
                                   {
                                       "╔" + edge + "╗··",
                                       inside,
                                       inside,
                                       inside,
                                       inside,
                                       "╚" + edge + "╝██",
                                       rep("·", 6) + rep("█", 38),
                                   },
                                   {
                                       frame_colors + "..",
                                       frame_colors + "ss",
                                       frame_colors + "ss",
                                       frame_colors + "ss",
                                       frame_colors + "ss",
                                       frame_colors + "ss",
                                       rep(".", 6) + rep("s", 38),
                                   },
                                   {{'F', 0x4F}, {'s', 0x48}}}));
    expect_window({21, 6, 60, 9});
    expect_cursor(1, 1);
    // The shadow is drawn in 0x48, but the frame's own colours are what stays in force for the
    // text that follows.
    EXPECT_EQ(console_state().attr, 0x4F);
    EXPECT_TRUE(console_state().wrap);
}

TEST_F(Console, FramedScreenLowFrameShadowStartsOneRowDown)
{
    // A fifth of the height span 2 is 0 and is raised to 1, else the shadow would start beside the
    // top border. The width span 14 gives 2 columns, so the bottom part starts at column 34.
    EXPECT_EQ(framed_screen(Rect{32, 21, 46, 23}, Background::red, Color::white, Frame::double_line,
                            shadow_in(Color::dark_grey)),
              0);
    const std::string edge = rep("═", 13), colors = rep("F", 15);
    EXPECT_TRUE(screen_is(before, {32, 21,
                                   {
                                       "╔" + edge + "╗··",
                                       "║" + rep(" ", 13) + "║██",
                                       "╚" + edge + "╝██",
                                       "··" + rep("█", 15),
                                   },
                                   {colors + "..", colors + "ss", colors + "ss", ".." + rep("s", 15)},
                                   {{'F', 0x4F}, {'s', 0x48}}}));
    expect_window({33, 22, 45, 22});
}

// The expected screen of a single-line frame in yellow on blue with a black
// shadow whose right part starts on `shadow_row` and bottom part on
// `shadow_column`.
Picture shadowed_frame(Window w, int shadow_row, int shadow_column)
{
    const int width = w.right - w.left + 1;
    // The high half of an attribute is the background, so the shadow, 0x10, is black on the
    // frame's own blue.
    Picture p{w.left, w.top, {}, {}, {{'Y', 0x1E}, {'k', 0x10}}};
    for (int row = w.top; row <= w.bottom; ++row) {
        std::string chars = row == w.top      ? "┌" + rep("─", width - 2) + "┐"
                            : row == w.bottom ? "└" + rep("─", width - 2) + "┘"
                                              : "│" + rep(" ", width - 2) + "│";
        // Rows above the shadow still list the two cells on their right, as dots, so a shadow that
        // starts too high is caught.
        const bool shadowed = row >= shadow_row;
        p.chars.push_back(chars + (shadowed ? "██" : "··"));
        p.colors.push_back(rep("Y", width) + (shadowed ? "kk" : ".."));
    }
    // Cells of the bottom row left of the shadow. For a frame from column 10 to 30 with the shadow
    // from 12, the row is 21 + 2 = 23 cells long, 2 of them kept and 21 shadow.
    const int kept = shadow_column - w.left;
    p.chars.push_back(rep("·", kept) + rep("█", width + 2 - kept));
    p.colors.push_back(rep(".", kept) + rep("k", width + 2 - kept));
    return p;
}

// The shadow's row is the top plus a fifth of the height span, at least 1; its column is the left
// edge plus 0.15 of the width span, at least 2. In the last case both spans are 20, which gives
// row 1 + 4 = 5 and column 5 + 2 = 7.
TEST_F(Console, FramedScreenShadowPlacementBySpan)
{
    struct Case {
        Window frame;
        int shadow_row, shadow_column;
    } cases[] = {
        {{10, 2, 30, 6}, 3, 12},    // width span 20: 20 x 0.15 truncates to 2
        {{10, 2, 50, 6}, 3, 15},    // span 40 gives 5, not 6
        {{10, 2, 51, 6}, 3, 16},    // span 41 gives 6
        {{10, 2, 23, 6}, 3, 12},    // span 13 gives 1, raised to left + 2
        {{10, 2, 70, 16}, 4, 18},   // height span 14 gives 2; width 60 gives 8
        {{10, 2, 15, 12}, 4, 12},   // height span 10 gives 2
        {{5, 1, 25, 21}, 5, 7},     // height span 20 gives 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.left << "," << c.frame.top << "," << c.frame.right << ","
                                        << c.frame.bottom);
        // The pattern wipes out the last case's frame, and the reset undoes the window which that
        // frame left in force.
        test::fill_screen_pattern();
        console_reset();
        framed_screen(Rect{c.frame.left, c.frame.top, c.frame.right, c.frame.bottom}, Background::blue, Color::yellow,
                      Frame::single_line, shadow_in(Color::black));
        EXPECT_TRUE(screen_is(before, shadowed_frame(c.frame, c.shadow_row, c.shadow_column)));
        expect_window({c.frame.left + 1, c.frame.top + 1, c.frame.right - 1, c.frame.bottom - 1});
    }
}

// Kinds 1 and 2 draw lines. 0 and 3 draw blanks but keep the border's room, so the window still
// shrinks by one cell on each side. -1 gives up that room too, and the window is the whole
// rectangle.
TEST_F(Console, FramedScreenBorderKinds)
{
    struct Case {
        int border;
        std::vector<std::string> rows;
        Window after;
    } cases[] = {
        {1, {"┌──────┐", "│      │", "│      │", "└──────┘"}, {4, 3, 9, 4}},
        {2, {"╔══════╗", "║      ║", "║      ║", "╚══════╝"}, {4, 3, 9, 4}},
        {0, {"        ", "        ", "        ", "        "}, {4, 3, 9, 4}},
        {3, {"        ", "        ", "        ", "        "}, {4, 3, 9, 4}},
        {-1, {"        ", "        ", "        ", "        "}, {3, 2, 10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        test::fill_screen_pattern();
        console_reset();
        framed_screen(Rect{3, 2, 10, 5}, Background::green, Color::white, Frame{c.border}, no_shadow);
        EXPECT_TRUE(screen_is(before, {3, 2, c.rows, std::vector<std::string>(4, rep("G", 8)), {{'G', 0x2F}}}));
        expect_window(c.after);
        expect_cursor(1, 1);
    }
}

TEST_F(Console, FramedScreenBlankBorderWithShadowWritesFromTheFirstCell)
{
    // Without a border the window covers the whole rectangle, so text starts in what would be the
    // corner. The shadow's offsets come out as 0 rows and 1 column here and are raised to 1 and 2.
    framed_screen(Rect{5, 3, 14, 6}, Background::blue, Color::yellow, Frame::none, shadow_in(Color::black));
    console_puts("Hi");
    EXPECT_TRUE(screen_is(before, {5, 3,
                                   {"Hi" + rep(" ", 8) + "··", rep(" ", 10) + "██", rep(" ", 10) + "██",
                                    rep(" ", 10) + "██", "··" + rep("█", 10)},
                                   {rep("Y", 10) + "..", rep("Y", 10) + "kk", rep("Y", 10) + "kk",
                                    rep("Y", 10) + "kk", ".." + rep("k", 10)},
                                   {{'Y', 0x1E}, {'k', 0x10}}}));
    expect_window({5, 3, 14, 6});
}

TEST_F(Console, FramedScreenOnTheLastRowDoesNotScroll)
{
    // The lower right corner falls on the screen's last cell. Ordinary output there would move on
    // to a new line and scroll, and the top border would be lost.
    framed_screen(Rect{1, 1, 80, 25}, Background::blue, Color::white, Frame::double_line, no_shadow);
    Picture whole{1, 1, {"╔" + rep("═", 78) + "╗"}, {}, {{'W', 0x1F}}};
    for (int row = 2; row <= 24; ++row)
        whole.chars.push_back("║" + rep(" ", 78) + "║");
    whole.chars.push_back("╚" + rep("═", 78) + "╝");
    whole.colors.assign(25, rep("W", 80));
    EXPECT_TRUE(screen_is(before, whole));
    expect_window({2, 2, 79, 24});

    test::fill_screen_pattern();
    // There is no reset before this frame, so the window in force is still 2,2 to 79,24. Row 25
    // lies outside it: the rectangle has to be taken as screen positions, not as positions in that
    // window.
    framed_screen(Rect{30, 21, 50, 25}, Background::red, Color::yellow, Frame::single_line, no_shadow);
    std::vector<std::string> rows{"┌" + rep("─", 19) + "┐"};
    for (int row = 22; row <= 24; ++row)
        rows.push_back("│" + rep(" ", 19) + "│");
    rows.push_back("└" + rep("─", 19) + "┘");
    EXPECT_TRUE(screen_is(before, {30, 21, rows, std::vector<std::string>(5, rep("R", 21)), {{'R', 0x4E}}}));
}

TEST_F(Console, FramedScreenRefusedRectangleDrawsInTheWindowInForce)
{
    console_window(Rect{40, 2, 49, 5});
    // Column 0 is off the screen, so the window stays as it was. The frame takes its size from
    // that window, 10 by 4, and not from the 31 by 6 asked for.
    framed_screen(Rect{0, 5, 30, 10}, Background::red, Color::white, Frame::single_line, no_shadow);
    EXPECT_TRUE(screen_is(before, {40, 2,
                                   {"┌────────┐", "│        │", "│        │", "└────────┘"},
                                   std::vector<std::string>(4, rep("F", 10)),
                                   {{'F', 0x4F}}}));
    // The inside, one column in, lies on the screen, so it is taken.
    expect_window({1, 6, 29, 9});
}

// Set by note_exit. It outlives a test, so the test that reads it clears it first.
bool handler_ran = false;
void note_exit() { handler_ran = true; }

// The mode's top function catches the failure, tells it at the cursor the
// frame left and ends with code 0, as the entry's start does.
TEST_F(Console, FramedScreenWithoutWorkingMemoryEndsTheProgram)
{
    handler_ran = false;
    install_exit_handler(note_exit);
    framed_screen_refuse_allocation(1);
    // The -1 after the try block is reached only when framed_screen does not throw, so a result of
    // 0 shows that the exception came and was caught.
    EXPECT_EQ(run_to_exit([] {
                  try {
                      framed_screen(Rect{20, 5, 61, 10}, Background::red, Color::white, Frame::double_line,
                                    shadow_in(Color::dark_grey));
                  } catch (const FrameMemoryRanOut&) {
                      console_puts("Error Mallocing\n");
                      end_program(0);
                  }
                  end_program(-1);
              }),
              0);
    EXPECT_TRUE(handler_ran);
    // Only the message's 15 cells differ, so no part of the frame was drawn. The window and the
    // colours were already set when the memory was refused, which is why the text starts at the
    // rectangle's corner in 0x4F.
    EXPECT_TRUE(screen_is(before, {20, 5, {"Error Mallocing"}, {rep("F", 15)}, {{'F', 0x4F}}}));
    expect_window({20, 5, 61, 10});
    // Fifteen characters bring the cursor to column 16, and the line feed moves it down without
    // going back to column 1.
    expect_cursor(16, 2);
    EXPECT_EQ(console_state().attr, 0x4F);
}

// The row is cleared and the text centred in it, with an odd blank on the right: abc has 3 before
// it and 4 after. A leading line feed moves down first, so the row it leaves stays untouched.
// Carriage returns and bells after the first character are not counted: 0123, a return and 456789
// make up the ten characters that fit, and the last six overwrite from column 1.
TEST_F(Console, CenterLineInAWindowOfWidthTen)
{
    struct Case {
        const char* text;
        int x, y;                         // cursor before
        std::string row_y, row_below;     // window rows y and y + 1, columns 1-10
        int end_x, end_y;
        int bells;
    } cases[] = {
        {"abcd", 5, 2, "   abcd   ", "··········", 8, 2, 0},
        {"abc", 5, 2, "   abc    ", "··········", 7, 2, 0},
        {"\nabc", 5, 2, "··········", "   abc    ", 7, 3, 0},
        {"", 9, 2, "          ", "··········", 5, 2, 0},
        {"abcd\n", 1, 2, "   abcd   ", "··········", 8, 3, 0},
        // Too long: the first character and nine counted ones stay, from column 1.
        {"0123456789ABCDEF", 5, 2, "0123456789", "··········", 1, 3, 0},
        {"0123\r456789ABCDEF", 5, 2, "456789    ", "··········", 7, 2, 0},
        {"a\abc", 5, 2, "   abc    ", "··········", 7, 2, 1},
        // The first character is not counted even when it moves the cursor.
        {"\rabc", 5, 2, "abc       ", "··········", 4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        test::fill_screen_pattern();
        // The backend lasts for the whole test, so its count would otherwise run on from case to
        // case.
        backend.bells = 0;
        console_window(Rect{11, 3, 20, 8});
        test::set_console_attr(0x1E);
        console_goto(c.x, c.y);
        center_line(c.text);
        // A row is either cleared in the current attribute or left alone.
        auto colors = [](const std::string& row) { return rep(row.starts_with("·") ? "." : "Y", 10); };
        // The window's top is screen row 3 and its rows count from 1, so row y is screen row 2 +
        // y.
        EXPECT_TRUE(screen_is(before, {11, 2 + c.y, {c.row_y, c.row_below}, {colors(c.row_y), colors(c.row_below)},
                                       {{'Y', 0x1E}}}));
        expect_cursor(c.end_x, c.end_y);
        EXPECT_EQ(backend.bells, c.bells);
    }
}

TEST_F(Console, CenterLineWithTwoLeadingLineFeeds)
{
    console_window(Rect{11, 6, 71, 11});
    test::set_console_attr(0x1E);
    // Only the first line feed acts before the clearing, so row 2 is blanked. The second is part
    // of the text and moves on to row 3, which keeps its old cells around the words: 16 before the
    // 28 characters and 17 after, 61 in all.
    center_line("\n\nAn Error Has Occured Reading\n");
    EXPECT_TRUE(screen_is(before, {11, 6,
                                   {rep("·", 61), rep(" ", 61),
                                    rep("·", 16) + "An Error Has Occured Reading" + rep("·", 17), rep("·", 61)},
                                   {rep(".", 61), rep("Y", 61), rep(".", 16) + rep("Y", 28) + rep(".", 17),
                                    rep(".", 61)},
                                   {{'Y', 0x1E}}}));
    // The text ends in column 16 + 28 = 44, and the closing line feed keeps the column and goes
    // from row 3 to 4.
    expect_cursor(45, 4);
}

TEST_F(Console, CenterLineWithoutMemoryForItsCopyDrawsNothing)
{
    console_window(Rect{11, 3, 20, 8});
    console_goto(3, 2);
    framed_screen_refuse_allocation(1);
    center_line("abc");
    // An empty picture asks for the whole screen as it was. Where framed_screen throws when memory
    // is refused, center_line just returns, with the cursor unmoved.
    EXPECT_TRUE(screen_is(before, {}));
    expect_cursor(3, 2);
}

}  // namespace
}  // namespace zelk
