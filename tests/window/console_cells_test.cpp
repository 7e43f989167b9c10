// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/console_cells.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

// Checks three conversions from the PC's text screen to a console window: a cell to its glyph and
// attributes, two screens to the smallest rectangle around their differences, and a cursor's scan
// lines to a height in percent. The tests call plain functions on values built here, so they share
// no state and can run in any order.
TEST(ConsoleCells, GlyphsAndAttributesAsTheConsoleTakesThem)
{
    const struct {
        Cell cell;
        char16_t glyph;
        std::uint16_t attributes;
    } cases[] = {
        {{'A', 0x07}, u'A', 0x07},
        {{0x00, 0x1F}, u' ', 0x1F},         // a NUL shows as a blank
        {{0x01, 0x4E}, u'\u263a', 0x4E},    // smiling face
        {{0xC9, 0x70}, u'\u2554', 0x70},    // double corner
        {{0xDB, 0x0E}, u'\u2588', 0x0E},    // full block
        {{0xB0, 0x8F}, u'\u2591', 0x8F},    // blink bit kept: the bright background
        {{0x7F, 0x07}, u'\u2302', 0x07},    // house
        {{0xFF, 0xFF}, u'\u00a0', 0xFF},
    };
    for (const auto& c : cases) {
        ConsoleCell got = console_cell(c.cell);
        EXPECT_EQ(static_cast<int>(got.glyph), static_cast<int>(c.glyph)) << static_cast<int>(c.cell.ch);
        EXPECT_EQ(got.attributes, c.attributes) << static_cast<int>(c.cell.ch);
    }
}

TEST(ConsoleCells, ChangedAreaHoldsEveryChangedCell)
{
    // Both start out alike, so there is no area to give; nullopt says so, not an empty Rect.
    static ScreenMemory shown, wanted;
    EXPECT_FALSE(changed_area(shown, wanted).has_value());

    const struct {
        const char* what;
        std::initializer_list<std::pair<int, int>> cells;  // column, row
        Rect area;
    } cases[] = {
        {"one cell", {{5, 3}}, {5, 3, 5, 3}},
        {"top left corner", {{1, 1}}, {1, 1, 1, 1}},
        {"bottom right corner", {{80, 25}}, {80, 25, 80, 25}},
        {"two apart", {{70, 2}, {3, 20}}, {3, 2, 70, 20}},
        {"both corners", {{1, 1}, {80, 25}}, {1, 1, 80, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting again from shown drops the last case's changes, which would widen this area.
        wanted = shown;
        // Rect counts from 1 with both ends included, the array from 0 and by row first: {70, 2}
        // is cells[1][69].
        for (auto [column, row] : c.cells)
            wanted.cells[row - 1][column - 1].attr = 0x1F;
        auto area = changed_area(shown, wanted);
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(area->left, c.area.left);
        EXPECT_EQ(area->top, c.area.top);
        EXPECT_EQ(area->right, c.area.right);
        EXPECT_EQ(area->bottom, c.area.bottom);
    }
    wanted = shown;
    wanted.cells[10][10].ch = 'x';  // the character alone counts too
    EXPECT_TRUE(changed_area(shown, wanted).has_value());
}

TEST(ConsoleCells, CursorSizeFromItsScanLines)
{
    EXPECT_EQ(cursor_size_percent(normal_cursor_first_line, normal_cursor_last_line), 25);
    EXPECT_EQ(cursor_size_percent(0, 7), 100);  // a block
    // One line of eight is 12.5 percent, cut to 12.
    EXPECT_EQ(cursor_size_percent(7, 7), 12);
    EXPECT_EQ(cursor_size_percent(5, 2), 12);   // an end above its start: one line
    // Lines beyond 0 and 7 give no more than the full block.
    EXPECT_EQ(cursor_size_percent(-3, 20), 100);
}

}  // namespace
}  // namespace zelk
