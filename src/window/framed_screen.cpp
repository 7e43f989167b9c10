#include "window/framed_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "dos/box_chars.h"
#include "window/console.h"

namespace zelk {
namespace {

int refused_request = 0;

std::unique_ptr<char[]> working_memory(std::size_t size)
{
    if (refused_request > 0 && --refused_request == 0)
        return nullptr;
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

// The controls a centred line may carry that do not count towards its width.
// A backspace counts as one character: the line goes out through the
// console, which takes the cursor back a column for it.
bool not_counted_when_centring(char c) { return c == '\n' || c == '\r' || c == '\a'; }

char byte(std::uint8_t c) { return static_cast<char>(c); }

char* put_row(char* out, std::uint8_t first, std::uint8_t fill, std::uint8_t last, int width)
{
    *out++ = byte(first);
    for (int i = 0; i < width - 2; ++i)
        *out++ = byte(fill);
    *out++ = byte(last);
    return out;
}

// The frame's rows as the console writes them, "\n\r" between; returns the
// end of what was put.
char* put_frame_rows(char* out, const BorderSet& set, int width, int height)
{
    out = put_row(out, set.top_left, set.horizontal, set.top_right, width);
    for (int row = 2; row < height; ++row) {
        *out++ = '\n';
        *out++ = '\r';
        out = put_row(out, set.vertical, ' ', set.vertical, width);
    }
    // A window of one row gets its top row only: a second row would scroll it.
    if (height > 1) {
        *out++ = '\n';
        *out++ = '\r';
        out = put_row(out, set.bottom_left, set.horizontal, set.bottom_right, width);
    }
    return out;
}

// Two columns right of the frame from a fifth of its height down, and the
// row below it from three twentieths of its width across. Wrap is off.
void draw_solid_shadow(Rect frame, Color color)
{
    console_text_color(color);
    const int k = shadow_fifth(frame.bottom - frame.top);
    const int first_row = k >= 1 ? frame.top + k : frame.top + 1;
    const int m = shadow_three_twentieths(frame.right - frame.left);
    const int first_column = m >= 2 ? frame.left + m : frame.left + 2;

    // Each part gets a window one row deeper than itself, so the line
    // feed after its last row has somewhere to go without scrolling.
    console_window({frame.right + 1, first_row, frame.right + 2, frame.bottom + 1});
    for (int row = first_row; row <= frame.bottom; ++row) {
        console_putch(byte(shadow_block));
        console_putch(byte(shadow_block));
        console_putch('\n');
    }
    console_window({first_column, frame.bottom + 1, frame.right + 2, frame.bottom + 2});
    for (int column = first_column; column <= frame.right + 2; ++column)
        console_putch(byte(shadow_block));
}

}  // namespace

void framed_screen_refuse_allocation(int nth) { refused_request = nth; }

BorderSet border_set(Frame border)
{
    auto u = [](char c) { return static_cast<std::uint8_t>(c); };
    switch (border) {
    case Frame::single_line:
        return {u(box::single_top_left),    u(box::single_horizontal),  u(box::single_top_right),
                u(box::single_vertical),    u(box::single_bottom_left), u(box::single_bottom_right)};
    case Frame::double_line:
        return {u(box::double_top_left),    u(box::double_horizontal),  u(box::double_top_right),
                u(box::double_vertical),    u(box::double_bottom_left), u(box::double_bottom_right)};
    default:
        return {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    }
}

int shadow_fifth(int span) { return std::abs(span) / 5; }

int shadow_three_twentieths(int span)
{
    int n = std::abs(span);
    int result = 3 * n / 20;
    if (n != 0 && n % 20 == 0)
        --result;
    return result;
}

int framed_screen(Rect frame, Background background, Color text_color, Frame border, SolidShadow shadow)
{
    console_window(frame);
    console_text_background(background);
    console_text_color(text_color);
    console_goto(1, 1);
    // The window in force, which is the old one when the rectangle was refused.
    const ConsoleState& con = console_state();
    const int width = con.right - con.left + 1;
    const int height = con.bottom - con.top + 1;

    // A row never has fewer than its two corners, and "\n\r" follows it.
    const std::size_t row_size = static_cast<std::size_t>(std::max(width, 2)) + 2;
    std::unique_ptr<char[]> text = working_memory(row_size * static_cast<std::size_t>(height) + 1);
    if (!text)
        throw FrameMemoryRanOut{};
    const char* end = put_frame_rows(text.get(), border_set(border), width, height);

    // With wrap off the last cell of a row keeps the cursor on that row, so
    // the line feed alone steps down and the bottom-right corner never scrolls.
    console_set_wrap(false);
    console_write(std::string_view(text.get(), static_cast<std::size_t>(end - text.get())));
    if (shadow.color != no_shadow.color)
        draw_solid_shadow(frame, Color{shadow.color});

    console_set_wrap(true);
    if (border == Frame::none)
        console_window(frame);
    else
        console_window({frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1});
    console_text_color(text_color);
    return 0;
}

void center_line(const char* text)
{
    const std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy = working_memory(length + 1);
    if (!copy)
        return;  // nothing is drawn rather than a line from missing memory
    std::memcpy(copy.get(), text, length + 1);

    const ConsoleState& con = console_state();
    const int width = con.right - con.left + 1;
    const int row = con.y;
    const int cleared_row = copy[0] == '\n' ? row + 1 : row;

    // The first character is never counted: a leading line feed must not
    // shift the line, and an ordinary first character sits left of centre.
    int count = 0;
    for (char* c = copy.get() + (length > 0 ? 1 : 0); *c != '\0'; ++c) {
        if (not_counted_when_centring(*c))
            continue;
        if (++count == width) {
            *c = '\0';
            break;
        }
    }

    console_goto(1, cleared_row);
    console_clear_eol();
    console_goto((width - 1) / 2 - count / 2 + 1, row);  // ignored below column 1
    console_puts(copy.get());
}

}  // namespace zelk
