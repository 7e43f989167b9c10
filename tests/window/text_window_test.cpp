// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "window/console.h"
#include "window/window_text.h"

namespace zelk {
namespace {

using test::Picture;
using test::put_text;
using test::rep;
using test::screen_is;
using test::screen_shot;

// Checks text windows against the whole screen, from opening through showing to hiding, with
// shadows, monochrome colours and failed openings. The fixture puts a scripted backend under the
// console, fills the screen with a pattern and keeps a shot of it in `before`. A test then opens a
// window, shows or hides it, and has screen_is compare the screen with that shot plus a Picture of
// the cells expected to differ; an empty Picture means that nothing changed. Tests that draw
// repeatedly must refill the pattern or take a new shot, unless the next drawing covers the last
// one exactly.
struct Windows : ::testing::Test {
    ScriptedBackend backend;
    test::ScreenShot before{};
    void SetUp() override
    {
        set_console_backend(&backend);
        console_reset();
        test::fill_screen_pattern();
        before = screen_shot();
        // The refusal setting lives outside the fixture, so it is cleared before and after each
        // test; otherwise one test could make an opening fail in the next.
        text_window_refuse_allocation(0);
    }
    void TearDown() override
    {
        text_window_refuse_allocation(0);
        console_reset();
        // The backend is a member and dies with the fixture, so the console must let go of it
        // here.
        set_console_backend(nullptr);
    }
};

// Compares the record that an opening leaves. `rect` includes the shadow, not just the frame: a
// frame ending at column 61 and row 11 is recorded as 63 and 12 when it has one. `display` is 2
// for colour and 1 for monochrome.
void expect_record(const TextWindow& w, Rect rect, int shadow, int border, int shown, int display)
{
    EXPECT_EQ(w.left, rect.left);
    EXPECT_EQ(w.top, rect.top);
    EXPECT_EQ(w.right, rect.right);
    EXPECT_EQ(w.bottom, rect.bottom);
    EXPECT_EQ(w.shadow, shadow);
    EXPECT_EQ(w.border, border);
    EXPECT_EQ(w.shown, shown);
    EXPECT_EQ(w.display, display);
}

// A double frame in colour `letter`; with a shadow in colour `shade` whose
// right part starts on screen row `shadow_row` and bottom part on column
// `shadow_column` (0: no shadow). Cells the frame and shadow leave are kept.
Picture double_frame(Rect frame, char letter, char shade = 0, int shadow_row = 0, int shadow_column = 0)
{
    const int width = frame.right - frame.left + 1;
    // The legend stays empty here. The caller must fill it with the attribute behind each letter
    // used, since the same shape is checked in several colours.
    Picture p{frame.left, frame.top, {}, {}, {}};
    for (int row = frame.top; row <= frame.bottom; ++row) {
        std::string chars = row == frame.top      ? "╔" + rep("═", width - 2) + "╗"
                            : row == frame.bottom ? "╚" + rep("═", width - 2) + "╝"
                                                  : "║" + rep(" ", width - 2) + "║";
        std::string colors = rep(std::string(1, letter), width);
        if (shade) {
            // Rows above shadow_row keep the two screen cells to the right of the frame, which
            // leaves the shadow's upper corner open.
            const bool shadowed = row >= shadow_row;
            chars += shadowed ? "██" : "··";
            colors += shadowed ? std::string(2, shade) : "..";
        }
        p.chars.push_back(chars);
        p.colors.push_back(colors);
    }
    if (shade) {
        // The bottom part lies one row below the frame and ends two columns to its right. For a
        // frame on columns 20 to 61 with shadow_column 25, 5 cells are kept and 42 + 2 - 5 = 39
        // are shaded.
        const int kept = shadow_column - frame.left;
        p.chars.push_back(rep("·", kept) + rep("█", width + 2 - kept));
        p.colors.push_back(rep(".", kept) + rep(std::string(1, shade), width + 2 - kept));
    }
    return p;
}

TEST_F(Windows, OpenPreparesTheWindowAndShowDrawsIt)
{
    TextWindow w;
    EXPECT_EQ(
        text_window_open(w, Rect{20, 5, 61, 11}, Background::green, Color::white, Frame::double_line, Shadow::black),
        0);
    expect_record(w, {20, 5, 63, 12}, 2, 2, 0, 2);
    EXPECT_TRUE(screen_is(before, {}));  // opening draws nothing

    text_window_show(w);
    EXPECT_EQ(w.shown, 1);
    const std::string edge = rep("═", 40), inside = "║" + rep(" ", 40) + "║██", colors = rep("G", 42);
    EXPECT_TRUE(screen_is(before, {20, 5,
                                   {"╔" + edge + "╗··", inside, inside, inside, inside, inside,
                                    "╚" + edge + "╝██", rep("·", 5) + rep("█", 39)},
                                   {colors + "..", colors + "kk", colors + "kk", colors + "kk", colors + "kk",
                                    colors + "kk", colors + "kk", rep(".", 5) + rep("k", 39)},
                                   {{'G', 0x2F}, {'k', 0x00}}}));
}

// Against framed_screen on the same rectangle the right part starts a row
// higher once the height gives 2 or more, and the bottom part a column left.
TEST_F(Windows, ShadowPlacement)
{
    // A value n worked out from a span starts the shadow n - 1 cells in from the frame's edge. In
    // the first case the row is 5 + 2 - 1 = 6 and the column 20 + 6 - 1 = 25. Both values are at
    // least 2, so even a tiny frame leaves one cell open at each corner.
    struct Case {
        Rect frame;
        int shadow_row, shadow_column;
    } cases[] = {
        {{20, 5, 61, 11}, 6, 25},  // height span 6: 1 raised to 2; width 41: 6
        {{10, 3, 30, 13}, 4, 11},  // height span 10: 2; width 20: 2
        {{10, 2, 30, 22}, 5, 11},  // height span 20: 4
        {{10, 2, 13, 4}, 3, 11},   // width span 3: 0 raised to 2
        {{5, 2, 65, 8}, 3, 12},    // width span 60: 8, the multiple of 20 one short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.left << "," << c.frame.top << "," << c.frame.right << ","
                                        << c.frame.bottom);
        // The windows are never hidden, so the pattern has to be laid again before `before` is
        // true for the next case.
        test::fill_screen_pattern();
        TextWindow w;
        static_cast<void>(
            text_window_open(w, c.frame, Background::green, Color::white, Frame::double_line, Shadow::dark_grey));
        text_window_show(w);
        Picture want = double_frame(c.frame, 'G', 'd', c.shadow_row, c.shadow_column);
        want.legend = {{'G', 0x2F}, {'d', 0x08}};
        EXPECT_TRUE(screen_is(before, want));
    }
}

TEST_F(Windows, ShadowIsDroppedWhenItWouldLeaveTheScreen)
{
    // The shadow needs two columns on the right and one row below. Right edge 78 still fits, as 78
    // + 2 = 80, but 79 does not; bottom edge 24 fits and 25 does not. If either side lacks room
    // the whole shadow goes: the kind becomes 0 and the record keeps the frame's own edges.
    struct Case {
        int right, bottom;
        Rect record;
        int shadow;
    } cases[] = {
        {61, 11, {20, 5, 63, 12}, 2},
        {78, 11, {20, 5, 80, 12}, 2},
        {79, 11, {20, 5, 79, 11}, 0},
        {61, 24, {20, 5, 63, 25}, 2},
        {61, 25, {20, 5, 61, 25}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << "," << c.bottom);
        test::fill_screen_pattern();
        TextWindow w;
        EXPECT_EQ(text_window_open(w, Rect{20, 5, c.right, c.bottom}, Background::green, Color::white,
                                   Frame::double_line, Shadow::black),
                  0);
        expect_record(w, c.record, c.shadow, 2, 0, 2);
        if (c.shadow != 0)
            continue;
        text_window_show(w);
        Picture want = double_frame({20, 5, c.right, c.bottom}, 'G');
        want.legend = {{'G', 0x2F}};
        EXPECT_TRUE(screen_is(before, want));
    }
}

TEST_F(Windows, ShadowKindsAndTheCellsKeptFromTheOpening)
{
    // Kind 1 keeps the characters of the opening and recolours them to 0x07, while kinds 2 and 3
    // put solid blocks in 0x00 and 0x08. The cells marked 'p' are the open corners, which keep
    // both character and colour from the opening.
    struct Case {
        int kind;
        std::vector<std::string> chars, colors;
    } cases[] = {
        {1,
         {"┌──────┐ij", "│      │st", "│      │CD", "└──────┘MN", "OPQRSTUVWX"},
         {"WWWWWWWWpp", "WWWWWWWWgg", "WWWWWWWWgg", "WWWWWWWWgg", "pggggggggg"}},
        {2,
         {"┌──────┐ij", "│      │██", "│      │██", "└──────┘██", "O█████████"},
         {"WWWWWWWWpp", "WWWWWWWWkk", "WWWWWWWWkk", "WWWWWWWWkk", "pkkkkkkkkk"}},
        {3,
         {"┌──────┐ij", "│      │██", "│      │██", "└──────┘██", "O█████████"},
         {"WWWWWWWWpp", "WWWWWWWWdd", "WWWWWWWWdd", "WWWWWWWWdd", "pddddddddd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Every cell gets a different letter, so one taken from the wrong place shows up. The
        // block is 10 by 5, exactly the 8 by 4 frame with its shadow.
        const char* opening[] = {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKLMN", "OPQRSTUVWX"};
        for (int row = 0; row < 5; ++row)
            put_text(3, 2 + row, opening[row], 0x5A);
        TextWindow w;
        static_cast<void>(
            text_window_open(w, Rect{3, 2, 10, 5}, Background::blue, Color::white, Frame::single_line, Shadow{c.kind}));
        EXPECT_EQ(w.shadow, c.kind);
        // What the screen holds later does not reach the image.
        for (int row = 2; row <= 6; ++row)
            put_text(3, row, "##########", 0x4E);
        // The new shot holds '#' all over the window's area. The letters expected below can
        // therefore only come from the image built at the opening.
        before = screen_shot();
        text_window_show(w);
        EXPECT_TRUE(screen_is(before, {3, 2, c.chars, c.colors,
                                       {{'W', 0x1F}, {'p', 0x5A}, {'g', 0x07}, {'k', 0x00}, {'d', 0x08}}}));
    }
}

TEST_F(Windows, MonochromeModesReduceTheColoursOfTheOpening)
{
    // The attribute is the background times 16 plus the text colour, so 6 and 4 give 0x64 in
    // colour. In monochrome, backgrounds 2 and 4 become 0, while 5 and 6 become 7. Text 7 on
    // background 4 opens as 15, whereas fit_colors_to_display makes text 7 on a dark background 8;
    // the two reductions are not interchangeable.
    struct Case {
        TextMode mode;
        int background, text_color, display;
        std::uint8_t attr;
    } cases[] = {
        {mode_mono, 2, 15, 1, 0x0F},  {mode_mono, 6, 4, 1, 0x70},  {mode_mono, 6, 14, 1, 0x7F},
        {mode_mono, 4, 7, 1, 0x0F},   {mode_mono, 5, 9, 1, 0x7F},  {mode_bw40, 2, 15, 1, 0x0F},
        {mode_bw80, 6, 4, 1, 0x70},   {mode_c80, 2, 15, 2, 0x2F},  {mode_c40, 6, 4, 2, 0x64},
        {mode_c4350, 6, 14, 2, 0x6E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " colours " << c.background << "/" << c.text_color);
        test::fill_screen_pattern();
        console_set_text_mode_for_testing(c.mode);
        TextWindow w;
        static_cast<void>(text_window_open(w, Rect{30, 8, 40, 12}, Background{c.background}, Color{c.text_color},
                                           Frame::double_line, Shadow::none));
        EXPECT_EQ(w.display, c.display);
        text_window_show(w);
        Picture want = double_frame({30, 8, 40, 12}, 'A');
        want.legend = {{'A', c.attr}};
        EXPECT_TRUE(screen_is(before, want));
    }
}

TEST_F(Windows, UnknownTextModeKeepsTheDisplayKindAndTheColours)
{
    for (int display : {0, 1, 2}) {
        console_set_text_mode_for_testing(TextMode{5});
        TextWindow w;
        // The kind is set beforehand because an opening in this mode leaves it alone. The colours
        // stay 0x64 even with kind 1, where a monochrome mode would give 0x70, so the reduction at
        // opening follows the mode and not the stored kind.
        w.display = static_cast<std::int16_t>(display);
        static_cast<void>(
            text_window_open(w, Rect{30, 8, 40, 12}, Background::brown, Color::red, Frame::double_line, Shadow::none));
        EXPECT_EQ(w.display, display);
        text_window_show(w);
        Picture want = double_frame({30, 8, 40, 12}, 'A');
        want.legend = {{'A', 0x64}};
        EXPECT_TRUE(screen_is(before, want));
    }
}

TEST_F(Windows, HideRightAfterOpeningPutsBackTheScreenOfTheOpening)
{
    TextWindow w;
    static_cast<void>(
        text_window_open(w, Rect{20, 5, 61, 11}, Background::green, Color::white, Frame::double_line, Shadow::black));
    for (int row = 4; row <= 14; ++row)
        put_text(15, row, rep("#", 56), 0x4E);
    // Hiding works without a showing, because the opening has already saved the cells underneath.
    // It writes them back over whatever was drawn since.
    text_window_hide(w);
    EXPECT_EQ(w.shown, 0);
    Picture want{15, 4, {rep("#", 56)}, {rep("h", 56)}, {{'h', 0x4E}}};
    for (int row = 5; row <= 12; ++row) {
        // The recorded area is columns 20 to 63: 5 cells of '#' stay on its left, 44 return to the
        // pattern and 7 stay on its right, which makes the 56 written.
        want.chars.push_back(rep("#", 5) + rep("·", 44) + rep("#", 7));
        want.colors.push_back(rep("h", 5) + rep(".", 44) + rep("h", 7));
    }
    for (int row = 13; row <= 14; ++row) {
        want.chars.push_back(rep("#", 56));
        want.colors.push_back(rep("h", 56));
    }
    EXPECT_TRUE(screen_is(before, want));
}

TEST_F(Windows, ShowingTwiceThenHidingOnceRestoresTheScreen)
{
    TextWindow w;
    static_cast<void>(
        text_window_open(w, Rect{20, 5, 61, 11}, Background::green, Color::white, Frame::double_line, Shadow::black));
    put_text(18, 8, "changed after the opening, before the showing", 0x1E);
    // The expected screen includes the text written after the opening, so the first showing has to
    // save the cells afresh.
    before = screen_shot();
    text_window_show(w);
    // A second showing must not save again, or it would take the window's own cells for the
    // background and hiding would put the window back.
    text_window_show(w);
    text_window_hide(w);
    EXPECT_TRUE(screen_is(before, {}));
}

TEST_F(Windows, OverlappingWindowsHiddenInReverseOrderRestoreTheScreen)
{
    TextWindow first, second;
    static_cast<void>(text_window_open(first, Rect{10, 4, 40, 12}, Background::blue, Color::white, Frame::double_line,
                                       Shadow::black));
    static_cast<void>(text_window_open(second, Rect{30, 8, 60, 18}, Background::red, Color::yellow, Frame::single_line,
                                       Shadow::dark_grey));
    // Both windows were opened on the bare pattern. Hiding the second brings back the part of the
    // first that it covered only because showing it saved the screen anew. The order matters: each
    // window restores the screen as it was when that window was shown.
    text_window_show(first);
    text_window_show(second);
    text_window_hide(second);
    Picture want = double_frame({10, 4, 40, 12}, 'B', 'k', 5, 13);
    want.legend = {{'B', 0x1F}, {'k', 0x00}};
    EXPECT_TRUE(screen_is(before, want));
    text_window_hide(first);
    EXPECT_TRUE(screen_is(before, {}));
}

// After a failed opening nothing may touch the screen or the missing arrays.
void expect_inert(TextWindow& w, const test::ScreenShot& before)
{
    // Every call that could draw or use the arrays is made on the unusable window, and one
    // comparison at the end covers them all.
    text_window_show(w);
    text_window_write(w, Column::centred, 1, Background::red, Color::yellow, "Unable to Open");
    text_window_printf(w, Column::left, 0, Background::keep, Color::keep, "%d", 42);
    text_window_clear(w);
    text_window_set_colors(w, Background::red, Color::white);
    text_window_hide(w);
    EXPECT_TRUE(screen_is(before, {}));
    EXPECT_FALSE(text_window_usable(w));
}

TEST_F(Windows, RectangleOffTheScreenIsRefusedAndLeavesTheRecord)
{
    // Each rectangle breaks a single limit: left 0, top 0, right 81 and bottom 26, on a screen
    // counted from 1 to 80 and 1 to 25.
    const Rect refused[] = {{0, 5, 30, 10}, {5, 0, 30, 10}, {5, 5, 81, 10}, {5, 5, 30, 26}};
    for (const Rect& r : refused) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        TextWindow w;
        // The odd values make any write to the record visible. With `shown` at 1, expect_inert
        // also tries a window that claims to be on the screen but has no cells.
        w.left = 7, w.top = 8, w.right = 9, w.bottom = 10, w.shadow = 3, w.border = 1, w.shown = 1;
        EXPECT_EQ(text_window_open(w, r, Background::green, Color::white, Frame::double_line, Shadow::black), 1);
        expect_record(w, {7, 8, 9, 10}, 3, 1, 1, 2);
        expect_inert(w, before);
    }
}

TEST_F(Windows, OpeningWithoutCellArraysReturnsOneAndLeavesTheScreenAlone)
{
    for (int refused : {1, 2}) {
        SCOPED_TRACE(refused == 1 ? "image" : "saved cells");
        TextWindow w;
        text_window_refuse_allocation(refused);
        EXPECT_EQ(text_window_open(w, Rect{20, 5, 61, 11}, Background::green, Color::white, Frame::double_line,
                                   Shadow::black),
                  1);
        // Unlike a rectangle off the screen, a lack of memory is met after the record is filled
        // in. Both arrays must end empty even if only the second was refused, so the image is not
        // kept without its saved cells.
        expect_record(w, {20, 5, 63, 12}, 2, 2, 0, 2);
        EXPECT_TRUE(w.image.empty());
        EXPECT_TRUE(w.saved.empty());
        expect_inert(w, before);
    }

    // A window that worked and is opened again without memory loses its arrays.
    TextWindow w;
    // This opening succeeds without clearing the refusal first, so a refusal lasts for one failed
    // opening only.
    ASSERT_EQ(
        text_window_open(w, Rect{20, 5, 61, 11}, Background::green, Color::white, Frame::double_line, Shadow::black),
        0);
    // Old arrays left in place would no longer match the rectangle: the first window had 44 by 8
    // cells, the new one has 21 by 6.
    text_window_refuse_allocation(1);
    EXPECT_EQ(
        text_window_open(w, Rect{10, 3, 30, 8}, Background::green, Color::white, Frame::double_line, Shadow::none), 1);
    expect_inert(w, before);
}

// An inside-out rectangle has no cells to hold, so it cannot be opened.
TEST_F(Windows, InsideOutRectangleIsAFailedOpening)
{
    // All edges here lie on the screen, so the limits alone do not catch them. Columns 30 to 20
    // would give a width of -9.
    TextWindow w;
    EXPECT_EQ(
        text_window_open(w, Rect{30, 5, 20, 10}, Background::green, Color::white, Frame::double_line, Shadow::none), 1);
    expect_inert(w, before);
    EXPECT_EQ(
        text_window_open(w, Rect{20, 10, 30, 5}, Background::green, Color::white, Frame::double_line, Shadow::none), 1);
    expect_inert(w, before);
}

TEST_F(Windows, FitColorsToDisplay)
{
    // Backgrounds from 5 up become 7 and lower ones 0. Text above 7 becomes 15; other text becomes
    // 8 on background 0 and 0 on background 7. Values are not masked first: 128 + 3 counts as 131
    // and gives 15, where 3 gives 8, and -1 counts as low.
    struct Case {
        int background, text_color;
        int want_background, want_text;
    } cases[] = {
        {1, 14, 0, 15}, {1, 7, 0, 8}, {6, 7, 7, 0},     {5, 12, 7, 15},
        {4, 3, 0, 8},   {-1, -1, 0, 8}, {0, 128 + 3, 0, 15},
    };
    TextWindow w;
    // The opening records the display kind in the window, so the mode is set first, and the window
    // is opened again after the change to colour.
    console_set_text_mode_for_testing(mode_mono);
    ASSERT_EQ(
        text_window_open(w, Rect{30, 8, 40, 12}, Background::black, Color::white, Frame::double_line, Shadow::none), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background << "/" << c.text_color);
        const WindowColors got = fit_colors_to_display(w, {c.background, c.text_color});
        EXPECT_EQ(got.background, c.want_background);
        EXPECT_EQ(got.text_color, c.want_text);
    }

    console_set_text_mode_for_testing(mode_c80);
    ASSERT_EQ(
        text_window_open(w, Rect{30, 8, 40, 12}, Background::black, Color::white, Frame::double_line, Shadow::none), 0);
    // On a colour display values pass through unchanged, -1 included.
    for (int value : {-1, 3, 6, 14}) {
        const WindowColors got = fit_colors_to_display(w, {value, value});
        EXPECT_EQ(got.background, value);
        EXPECT_EQ(got.text_color, value);
    }
}

}  // namespace
}  // namespace zelk
