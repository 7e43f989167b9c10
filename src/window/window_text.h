// Text in a TextWindow: lines placed by a column code and coloured by the
// caller's colours and by "//" markup, blanking and recolouring. Every
// operation changes the image and, while the window is shown, the screen.
#pragma once

#include "window/pc_color.h"
#include "window/text_window.h"

namespace zelk {

// Where a line goes across the window: an alignment, or a cell to start on
// (Column{n}: n from 1 to right - 1, that many cells into the inside). A negative
// number places as Column::left; right and above place nothing.
enum class Column : int {
    left_border = 0,  // from the left border cell
    fill = 200,     // from the inside's first cell, the rest blanked
    left = 201,     // from the inside's first cell
    centred = 202,
    right = 203,    // ending on the inside's last cell
};

constexpr int number_of(Column column) { return static_cast<int>(column); }

// Writes one line into window row `row` (0 the top border, 1 the first
// inside row). Line feed, carriage return, BEL and backspace take no cell;
// "//" and a colour letter (k b g c r m n w K B G C R M Y W) switch the text
// colour for the rest of the line. Text that does not fit is cut. A colour
// given as keep leaves each written cell its own.
void text_window_write(TextWindow& window, Column column, int row, Background background, Color text_color,
                       const char* text);

// As text_window_write, the text formatted first; results beyond 4095
// characters are cut there.
[[gnu::format(printf, 6, 7)]] void text_window_printf(TextWindow& window, Column column, int row,
                                                      Background background, Color text_color, const char* format,
                                                      ...);

// Blanks the inside (the whole frame for a blank border); colours, border
// and shadow stay.
void text_window_clear(TextWindow& window);

// Border ring in the new colours; inside cells get the new background under
// their own text colour.
void text_window_set_colors(TextWindow& window, Background background, Color text_color);

}  // namespace zelk
