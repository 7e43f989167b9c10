/*
 * Keeps one shared console state and turns text into cells of the screen memory. Formatted and
 * plain strings all pass through console_putch, which places a cell, moves the cursor and scrolls
 * the window when a line runs off its bottom. Clearing and scrolling stay inside the window and
 * fill with the current attribute, while the rectangle copies use absolute coordinates and leave
 * cursor and window alone. Output changes only memory here; apart from the bell, nothing calls the
 * backend.
 */
#include "window/console.h"

#include <cstdio>
#include <vector>

#include "window/console_backend.h"

namespace zelk {
namespace {

ConsoleState state;

int window_width() { return state.right - state.left + 1; }
int window_height() { return state.bottom - state.top + 1; }

bool rect_on_screen(Rect r)
{
    return r.left >= 1 && r.top >= 1 && r.right <= screen_width && r.bottom <= screen_height && r.left <= r.right &&
           r.top <= r.bottom;
}

void scroll_up()
{
    // Rows go from the top down, so each is copied before it is overwritten. In a window one row
    // high nothing is copied and the row is just blanked.
    for (int row = state.top; row < state.bottom; ++row)
        for (int col = state.left; col <= state.right; ++col)
            screen_cell(col, row) = screen_cell(col, row + 1);
    for (int col = state.left; col <= state.right; ++col)
        screen_cell(col, state.bottom) = Cell{' ', state.attr};
}

void line_down()
{
    if (state.y < window_height())
        ++state.y;
    else
        scroll_up();
}

}  // namespace

const ConsoleState& console_state() { return state; }

void console_reset() { state = ConsoleState{}; }

void console_window(Rect window)
{
    if (!rect_on_screen(window))
        return;
    state.left = window.left;
    state.top = window.top;
    state.right = window.right;
    state.bottom = window.bottom;
    // The cursor is relative to the window, so its old place could lie outside the new one.
    state.x = 1;
    state.y = 1;
}

void console_goto(int x, int y)
{
    if (x < 1 || y < 1 || x > window_width() || y > window_height())
        return;
    state.x = x;
    state.y = y;
}

void console_text_color(Color color)
{
    // 0x70 keeps the background and 0x8F takes blink and foreground: attribute 0x17 with colour 14
    // becomes 0x1E.
    state.attr = static_cast<std::uint8_t>((state.attr & 0x70) | (number_of(color) & 0x8F));
}

void console_text_background(Background color)
{
    state.attr = static_cast<std::uint8_t>((state.attr & 0x8F) | ((number_of(color) & 0x07) << 4));
}

void console_set_wrap(bool on) { state.wrap = on; }
void console_hide_cursor() { state.cursor_visible = false; }
void console_show_cursor() { state.cursor_visible = true; }
TextMode console_text_mode() { return state.text_mode; }
void console_set_text_mode_for_testing(TextMode mode) { state.text_mode = mode; }

void console_putch(char c)
{
    switch (c) {
    case '\n':
        // The column stays as it is; text that wants to start at the left needs a CR too.
        line_down();
        return;
    case '\r':
        state.x = 1;
        return;
    case '\a':
        console_backend().bell();
        return;
    case '\b':
        if (state.x > 1)
            --state.x;
        return;
    default:
        break;
    }
    // Both origins are 1-based, hence the -1: in a window with left 10, cursor column 1 is screen
    // column 10.
    screen_cell(state.left + state.x - 1, state.top + state.y - 1) =
        Cell{static_cast<std::uint8_t>(c), state.attr};
    if (state.x < window_width()) {
        ++state.x;
    } else if (state.wrap) {
        // The wrap happens as soon as the last column is filled, so a character in the bottom
        // right corner scrolls the window at once.
        state.x = 1;
        line_down();
    } else {
        // Without wrap the cursor returns to the start of the same row, and further text
        // overwrites it.
        state.x = 1;
    }
}

void console_write(std::string_view text)
{
    for (char c : text)
        console_putch(c);
}

void console_puts(const char* text) { console_write(text); }

void console_printf(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up `args`; formatting a second time needs a copy taken beforehand.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // `n` leaves out the closing NUL: 511 characters still fit, 512 need the larger buffer of 513.
    if (static_cast<std::size_t>(n) < sizeof small) {
        console_write(std::string_view(small, static_cast<std::size_t>(n)));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        console_write(std::string_view(big.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}

void console_clear_window()
{
    for (int row = state.top; row <= state.bottom; ++row)
        for (int col = state.left; col <= state.right; ++col)
            screen_cell(col, row) = Cell{' ', state.attr};
    state.x = 1;
    state.y = 1;
}

void console_clear_eol()
{
    int row = state.top + state.y - 1;
    for (int col = state.left + state.x - 1; col <= state.right; ++col)
        screen_cell(col, row) = Cell{' ', state.attr};
}

bool console_get_rect(Rect rect, Cell* cells)
{
    if (!rect_on_screen(rect))
        return false;
    for (int row = rect.top; row <= rect.bottom; ++row)
        for (int col = rect.left; col <= rect.right; ++col)
            *cells++ = screen_cell(col, row);
    return true;
}

bool console_put_rect(Rect rect, const Cell* cells)
{
    if (!rect_on_screen(rect))
        return false;
    for (int row = rect.top; row <= rect.bottom; ++row)
        for (int col = rect.left; col <= rect.right; ++col)
            screen_cell(col, row) = *cells++;
    return true;
}

void restore_console()
{
    // The window comes first: console_goto checks against the current window and would ignore 79,
    // 24 in a smaller one.
    console_window({1, 1, screen_width, screen_height});
    console_goto(79, 24);
    console_show_cursor();
}

}  // namespace zelk
