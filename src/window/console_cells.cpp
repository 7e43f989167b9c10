/*
 * Prepares the screen memory for a console that takes UTF-16 cells: it converts single cells,
 * finds the smallest rectangle holding all changes, and expresses the cursor's height as a
 * percentage.
 */
#include "window/console_cells.h"

#include <algorithm>

#include "window/cp437.h"

namespace zelk {

ConsoleCell console_cell(Cell cell)
{
    // Every glyph of code page 437 lies in the Basic Multilingual Plane.
    return {static_cast<char16_t>(cp437_code_point(cell.ch)), cell.attr};
}

std::optional<Rect> changed_area(const ScreenMemory& shown, const ScreenMemory& wanted)
{
    // The bounds start inside out so that the first difference sets all four. Stored columns count
    // from 1, so `right` still 0 means no cell differs.
    int left = screen_width + 1, right = 0, top = screen_height + 1, bottom = 0;
    for (int row = 0; row < screen_height; ++row)
        for (int column = 0; column < screen_width; ++column)
            if (!(shown.cells[row][column] == wanted.cells[row][column])) {
                left = std::min(left, column + 1);
                right = std::max(right, column + 1);
                top = std::min(top, row + 1);
                bottom = std::max(bottom, row + 1);
            }
    if (right == 0)
        return std::nullopt;
    return Rect{left, top, right, bottom};
}

int cursor_size_percent(int first_line, int last_line)
{
    first_line = std::clamp(first_line, 0, cursor_cell_lines - 1);
    // The lower bound is the clamped first line, so a reversed pair gives a cursor one line high,
    // not a negative size.
    last_line = std::clamp(last_line, first_line, cursor_cell_lines - 1);
    return (last_line - first_line + 1) * 100 / cursor_cell_lines;
}

}  // namespace zelk
