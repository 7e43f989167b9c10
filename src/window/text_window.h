// Saved-screen text windows: a window keeps its own picture (border, inside,
// shadow) and the screen cells it covers, so it can be shown over the screen
// and taken away again. Windows work on screen cells by absolute position and
// never touch the console's window, cursor or colours.
#pragma once
#include <cstdint>
#include <vector>

#include "window/frame_style.h"
#include "window/pc_color.h"
#include "window/rect.h"
#include "window/screen.h"

namespace zelk {

// Both cell arrays hold the rectangle left..right x top..bottom row by row.
// With a shadow, right and bottom include it (two columns, one row).
struct TextWindow {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::vector<Cell> image;  // the window's own picture
    std::vector<Cell> saved;  // the screen under it, as last saved
    std::int16_t shadow = 0;  // 0 none, 1 see-through, 2 black, 3 dark grey
    std::int16_t border = 0;  // 1 single, 2 double, -1 blank
    std::int16_t shown = 0;
    std::int16_t display = 0;  // 1 monochrome text mode, 2 colour; 0 until opened
};

enum DisplayKind : int {
    display_monochrome = 1,
    display_colour = 2,
};

// The frame, without the shadow.
int frame_right(const TextWindow& window);
int frame_bottom(const TextWindow& window);
// Cells between the left and right borders.
int inside_width(const TextWindow& window);

// True when the window's arrays hold its rectangle: a window whose opening
// failed is left alone by every operation.
bool text_window_usable(const TextWindow& window);

// Prepares the window's image over the screen of this moment and saves that
// screen; draws nothing. The window is opened without a shadow when the
// shadow would not fit on the screen. Returns 1 when the frame is not on the
// screen or its cells cannot be had, else 0. A window that failed to open is
// left alone by every later operation, so a caller may go on without it.
[[nodiscard]] int text_window_open(TextWindow& window, Rect frame, Background background, Color text_color,
                                   Frame border, Shadow shadow);

// Saves the screen under the window (unless it is shown already) and draws it.
void text_window_show(TextWindow& window);

// Puts back the cells saved at the last showing, or at the opening.
void text_window_hide(TextWindow& window);

// A background and a text colour by number, as a window's text is written
// in them.
struct WindowColors {
    int background;
    int text_color;
};

// On a monochrome window, the colours reduced to black, light grey, dark grey
// and white; on any other window, the colours as asked.
WindowColors fit_colors_to_display(const TextWindow& window, WindowColors asked);

// For tests: the nth cell array asked for from now on cannot be had, as if
// memory had run out (1 the image of the next opening, 2 its saved array).
// 0 refuses none.
void text_window_refuse_allocation(int nth);

}  // namespace zelk
