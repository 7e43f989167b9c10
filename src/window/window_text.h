// Text in a TextWindow: lines placed by a column code and coloured by the
// caller's colours and by "//" markup, blanking and recolouring. Every
// operation changes the image and, while the window is shown, the screen.
#pragma once

#include "window/text_window.h"

namespace zelk {

// Column codes; 0 starts on the left border cell, 1 to right - 1 that many
// cells into the inside, a negative code as column_left.
enum ColumnCode : int {
    column_fill = 200,      // from the inside's first cell, the rest blanked
    column_left = 201,      // from the inside's first cell
    column_centred = 202,
    column_right = 203,     // ending on the inside's last cell
};

// A colour of -1 keeps what each written cell has.
constexpr int keep_color = -1;

// Writes one line into window row `row` (0 the top border, 1 the first
// inside row). Line feed, carriage return, BEL and backspace take no cell;
// "//" and a colour letter (k b g c r m n w K B G C R M Y W) switch the text
// colour for the rest of the line. Text that does not fit is cut.
void text_window_write(TextWindow& window, int column, int row, int background, int text_color, const char* text);

// As text_window_write, the text formatted first; results beyond 4095
// characters are cut there.
[[gnu::format(printf, 6, 7)]] void text_window_printf(TextWindow& window, int column, int row, int background,
                                                      int text_color, const char* format, ...);

// Blanks the inside (the whole frame for a blank border); colours, border
// and shadow stay.
void text_window_clear(TextWindow& window);

// Border ring in the new colours; inside cells get the new background under
// their own text colour.
void text_window_set_colors(TextWindow& window, int background, int text_color);

}  // namespace zelk
