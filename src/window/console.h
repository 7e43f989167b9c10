// The PC text console: a window on the screen memory with a cursor, a current
// attribute and a wrap flag, and the text output that writes through them.
// Coordinates are 1-based; the cursor is relative to the window, rectangles
// for the copies are absolute.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "window/pc_color.h"
#include "window/rect.h"
#include "window/screen.h"

namespace zelk {

// Text modes as the BIOS numbers them; the program runs in 80-column colour.
enum TextMode : int {
    mode_bw40 = 0,
    mode_c40 = 1,
    mode_bw80 = 2,
    mode_c80 = 3,
    mode_mono = 7,
    mode_c4350 = 64,
};

struct ConsoleState {
    int left = 1, top = 1, right = screen_width, bottom = screen_height;
    int x = 1, y = 1;  // cursor, relative to the window
    std::uint8_t attr = 0x07;
    bool wrap = true;
    bool cursor_visible = true;
    TextMode text_mode = mode_c80;
};

const ConsoleState& console_state();

// Back to the state of a freshly started program (whole screen, light grey
// on black, wrap on, cursor visible); the screen memory is not touched.
void console_reset();

// A rectangle off the screen or turned inside out is ignored.
void console_window(Rect window);
void console_goto(int x, int y);  // ignored outside the window
void console_text_color(Color color);            // bits 0-3 and blink; background stays
void console_text_background(Background color);  // bits 4-6; the rest stays
void console_set_wrap(bool on);
void console_hide_cursor();
void console_show_cursor();
TextMode console_text_mode();
// The program never changes its mode; the tests try the display kinds of
// the others.
void console_set_text_mode_for_testing(TextMode mode);

// Text output at the cursor: LF down a row, CR to column 1, BEL sounds the
// bell, BS back a column; scrolling below the window's last row.
void console_write(std::string_view text);
void console_puts(const char* text);
void console_putch(char c);
[[gnu::format(printf, 1, 2)]] void console_printf(const char* format, ...);

void console_clear_window();
void console_clear_eol();

// Absolute, inclusive rectangles; false (nothing done) when off the screen.
bool console_get_rect(Rect rect, Cell* cells);
bool console_put_rect(Rect rect, const Cell* cells);

// The exit handler: window back to the whole screen, cursor at column 79 of
// row 24, cursor visible. The screen is left as it is.
void restore_console();

}  // namespace zelk
