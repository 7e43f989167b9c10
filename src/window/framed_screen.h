// Framed screens and centred lines: drawn straight through the console, so
// what they leave behind is the console's window, colours and cursor.
#pragma once
#include <cstdint>

namespace zelk {

// The six characters of a border kind: 1 single line, 2 double line, any
// other value blanks.
struct BorderSet {
    std::uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
BorderSet border_set(int border);

constexpr std::uint8_t shadow_block = 0xDB;

// The shadow's offsets, as the stored double constants 0.2 and 0.15 give
// them when a span is multiplied with a 64-bit significand, truncated and
// made positive. The stored 0.2 lies just above a fifth and the stored 0.15
// just below, which is why a multiple of 20 comes out one short. Kept in
// integers: plain double arithmetic rounds 20 x 0.15 up to 3.
int shadow_fifth(int span);             // |trunc(span x 0.2)|
int shadow_three_twentieths(int span);  // |trunc(span x 0.15)|

// Clears the rectangle in `background` and `text_color`, draws the border
// (kind as border_set; -1 is blank too) and, unless `shadow_color` is -1, a
// solid shadow to the right and below. Leaves the console window on the
// inside (the whole rectangle for border -1), the cursor at its top-left,
// those colours in force and the wrap flag on. A rectangle the console
// refuses draws into the window that was in force. Returns 0; ends the
// program with code 0 when its working buffer cannot be had.
int framed_screen(int left, int top, int right, int bottom, int background, int text_color, int border,
                  int shadow_color);

// Writes one line centred on the cursor's row of the console window, after
// clearing that row (the next one when the text starts with a line feed).
void center_line(const char* text);

// For tests: the nth request for working memory from now on (framed_screen's
// buffer, center_line's copy) is refused as if memory had run out. 0 refuses
// none.
void framed_screen_refuse_allocation(int nth);

}  // namespace zelk
