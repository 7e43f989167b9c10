// Framed screens and centred lines: drawn straight through the console, so
// what they leave behind is the console's window, colours and cursor.
#pragma once
#include <cstdint>

#include "window/frame_style.h"
#include "window/pc_color.h"
#include "window/rect.h"

namespace zelk {

// The six characters of a border kind: single line, double line, blanks
// for any other kind.
struct BorderSet {
    std::uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
BorderSet border_set(Frame border);

constexpr std::uint8_t shadow_block = 0xDB;

// The shadow's offsets: a span times 0.2 and times 0.15, truncated and made
// positive, where each fraction is the double nearest to it and the product
// keeps a 64-bit significand. That 0.2 lies just above a fifth and that 0.15
// just below, so a multiple of 20 comes out one short; every shadow on the
// screens is placed by these results. Worked in integers, because plain
// double arithmetic rounds 20 x 0.15 up to 3.
int shadow_fifth(int span);             // |trunc(span x 0.2)|
int shadow_three_twentieths(int span);  // |trunc(span x 0.15)|

// Clears the rectangle in `background` and `text_color`, draws the border
// (as border_set; Frame::none is blank too) and a solid shadow to the right
// and below unless it is no_shadow. Leaves the console window on the inside
// (the whole rectangle for Frame::none), the cursor at its top-left, those
// colours in force and the wrap flag on. A rectangle the console refuses
// draws into the window that was in force. Returns 0. When its working
// buffer cannot be had it draws nothing and throws FrameMemoryRanOut, with
// the window, the cursor and the colours set as for drawing: the mode that
// drew tells the sysop there and ends the program.
struct FrameMemoryRanOut {};
int framed_screen(Rect frame, Background background, Color text_color, Frame border, SolidShadow shadow);

// Writes one line centred on the cursor's row of the console window, after
// clearing that row (the next one when the text starts with a line feed).
void center_line(const char* text);

// For tests: the nth request for working memory from now on (framed_screen's
// buffer, center_line's copy) is refused as if memory had run out. 0 refuses
// none.
void framed_screen_refuse_allocation(int nth);

}  // namespace zelk
