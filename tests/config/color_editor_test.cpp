// Portable: built into the Windows test program too (tests/windows.cmake).
#include "config/color_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "config_test_support.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

using namespace test;

// Key codes hold the scan code in the high byte and the character in the low one: Esc is 0x01 and
// 0x1B.
constexpr int esc = 0x011B;
constexpr int alt_r = 0x1300;
constexpr int f(int n) { return (0x3A + n) << 8; }  // F1 0x3B00 .. F10 0x4400

struct ColorEditor : ConfigTest {
    int run() { return run_as_screen([] { edit_colors(); }); }
    void set_colors(const std::int16_t (&values)[10])
    {
        for (int i = 0; i < 10; ++i)
            config().colors[i] = values[i];
    }
    // Slot by slot: the packed record's slots are not aligned for a pointer.
    std::vector<int> colors() const
    {
        std::vector<int> values;
        for (int i = 0; i < 10; ++i)
            values.push_back(config().colors[i]);
        return values;
    }
};

// The expected built-in colours by slot; F1 steps slot 0 and F10 slot 9.
const std::int16_t defaults[10] = {0, 15, 1, 4, 15, 14, 0, 8, 7, 1};

TEST_F(ColorEditor, PreviewInTheDefaultColours)
{
    press({esc});
    EXPECT_EQ(run(), 0);
    Picture want = Picture::over_screen();
    draw_color_editor(want, defaults);
    // The screen as it stood when Esc was read, thus before the editor closed.
    const auto& shown = watch.when_read(esc);
    EXPECT_TRUE(screen_is(shown.screen, cleared_screen(), want));
    EXPECT_FALSE(shown.console.cursor_visible);
}

TEST_F(ColorEditor, PreviewTakesEveryElementFromItsSlot)
{
    press({f(1), f(1), f(1), f(2), f(3), f(3), f(4), f(5), f(6), f(7), f(8), f(8), f(9), f(9), f(10), esc});
    EXPECT_EQ(run(), 0);
    // From the defaults: three presses take slot 0 from 0 to 3, and one takes slot 1 from 15 round
    // to 0. Slot 8 ends at 7, so two presses give 0 and then 1.
    const std::int16_t stepped[10] = {3, 0, 3, 5, 0, 15, 1, 10, 1, 2};
    EXPECT_EQ(colors(), std::vector<int>(stepped, stepped + 10));
    Picture want = Picture::over_screen();
    draw_color_editor(want, stepped);
    EXPECT_TRUE(screen_is(watch.when_read(esc).screen, cleared_screen(), want));
}

TEST_F(ColorEditor, EachSlotStepsThroughItsRangeAsASigned16BitNumber)
{
    // Slots 0 to 7 run up to 15, slots 8 and 9 up to 7, and a step past the top gives 0, also from
    // far above it (20 gives 0). Negative values count up one at a time: slot 8 from -3 reaches 7
    // after ten presses and 0 at the eleventh. From 32767 the step must give 0, not wrap to
    // -32768.
    struct Case {
        int slot;
        std::int16_t start;
        int presses;
        std::int16_t want;
    } cases[] = {
        {0, 0, 16, 0},   {0, 0, 15, 15},  {0, 15, 1, 0},  {7, 14, 1, 15},  {8, 7, 8, 7},      {9, 0, 8, 0},
        {8, 7, 1, 0},    {9, 7, 1, 0},    {9, 6, 1, 7},   {2, 20, 1, 0},   {9, 9, 1, 0},      {3, -5, 1, -4},
        {5, -1, 2, 1},   {6, -32768, 1, -32767},          {8, -3, 11, 0},  {4, 32767, 1, 0},
    };
    for (const Case& c : cases) {
        reset();
        config().colors[c.slot] = c.start;
        for (int i = 0; i < c.presses; ++i)
            press({f(c.slot + 1)});
        press({esc});
        EXPECT_EQ(run(), 0);
        // All ten slots are compared, so a press that also moved a neighbour would show.
        std::vector<int> want(defaults, defaults + 10);
        want[static_cast<std::size_t>(c.slot)] = c.want;
        EXPECT_EQ(colors(), want) << "slot " << c.slot << " from " << c.start << ", " << c.presses << " presses";
    }
}

TEST_F(ColorEditor, AltRRestoresTheBuiltInColours)
{
    // Values outside the ranges, some of them stepped before Alt-R, which must replace edited and
    // untouched slots alike.
    const std::int16_t damaged[10] = {-7, 99, 3, 3, 3, 3, 3, 3, 300, -1};
    set_colors(damaged);
    press({f(1), f(5), f(10), alt_r, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(colors(), std::vector<int>(defaults, defaults + 10));
    Picture want = Picture::over_screen();
    draw_color_editor(want, defaults);
    EXPECT_TRUE(screen_is(watch.when_read(esc).screen, cleared_screen(), want));
}

TEST_F(ColorEditor, OtherKeysOnlyRedraw)
{
    const int keys[] = {
        0x5400, 0x5E00, 0x6800,  // Shift-, Ctrl-, Alt-F1
        0x5D00, 0x6700, 0x7100,  // Shift-, Ctrl-, Alt-F10
        0x8500, 0x8600,          // F11, F12
        0x1000, 0x1E00, 0x3200,  // Alt-Q, Alt-A, Alt-M
        0x1372, 0x1352, 0x1312,  // r, R, Ctrl-R
        0x1C0D, 0x3920, 0x4800,  // Enter, space, Up
        0x3B01, 0x011A,          // F1's scan code with a character, Esc's with another
    };
    for (int key : keys)
        press({key});
    press({esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(colors(), std::vector<int>(defaults, defaults + 10));
    Picture want = Picture::over_screen();
    draw_color_editor(want, defaults);
    // One moment for each key read, 19 and the Esc: had one of the keys closed the editor, there
    // would be fewer.
    ASSERT_EQ(watch.moments.size(), std::size(keys) + 1);
    for (const auto& moment : watch.moments)
        EXPECT_TRUE(screen_is(moment.screen, cleared_screen(), want)) << std::hex << moment.key;
}

}  // namespace
}  // namespace zelk
