#include "window/framed_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

int refused_request = 0;

std::unique_ptr<char[]> working_memory(std::size_t size)
{
    if (refused_request > 0 && --refused_request == 0)
        return nullptr;
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

bool takes_no_cell(char c) { return c == '\n' || c == '\r' || c == '\a'; }

char byte(std::uint8_t c) { return static_cast<char>(c); }

}  // namespace

void framed_screen_refuse_allocation(int nth) { refused_request = nth; }

BorderSet border_set(int border)
{
    switch (border) {
    case 1:
        return {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
    case 2:
        return {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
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

int framed_screen(int left, int top, int right, int bottom, int background, int text_color, int border,
                  int shadow_color)
{
    console_window(left, top, right, bottom);
    console_text_background(background);
    console_text_color(text_color);
    console_goto(1, 1);
    // The window in force, which is the old one when the rectangle was refused.
    const ConsoleState& con = console_state();
    const int width = con.right - con.left + 1;
    const int height = con.bottom - con.top + 1;

    // A row never has fewer than its two corners, and "\n\r" follows it.
    const std::size_t row_size = static_cast<std::size_t>(std::max(width, 2)) + 2;
    std::unique_ptr<char[]> frame = working_memory(row_size * static_cast<std::size_t>(height) + 1);
    if (!frame) {
        console_puts("Error Mallocing\n");
        end_program(0);
    }

    const BorderSet set = border_set(border);
    char* out = frame.get();
    auto put_row = [&](std::uint8_t first, std::uint8_t fill, std::uint8_t last) {
        *out++ = byte(first);
        for (int i = 0; i < width - 2; ++i)
            *out++ = byte(fill);
        *out++ = byte(last);
    };
    put_row(set.top_left, set.horizontal, set.top_right);
    for (int row = 2; row < height; ++row) {
        *out++ = '\n';
        *out++ = '\r';
        put_row(set.vertical, ' ', set.vertical);
    }
    // A window of one row gets its top row only: a second row would scroll it.
    if (height > 1) {
        *out++ = '\n';
        *out++ = '\r';
        put_row(set.bottom_left, set.horizontal, set.bottom_right);
    }

    // With wrap off the last cell of a row keeps the cursor on that row, so
    // the line feed alone steps down and the bottom-right corner never scrolls.
    console_set_wrap(false);
    console_write(std::string_view(frame.get(), static_cast<std::size_t>(out - frame.get())));

    if (shadow_color != -1) {
        console_text_color(shadow_color);
        const int k = shadow_fifth(bottom - top);
        const int first_row = k >= 1 ? top + k : top + 1;
        const int m = shadow_three_twentieths(right - left);
        const int first_column = m >= 2 ? left + m : left + 2;

        // Each part gets a window one row deeper than itself, so the line
        // feed after its last row has somewhere to go without scrolling.
        console_window(right + 1, first_row, right + 2, bottom + 1);
        for (int row = first_row; row <= bottom; ++row) {
            console_putch(byte(shadow_block));
            console_putch(byte(shadow_block));
            console_putch('\n');
        }
        console_window(first_column, bottom + 1, right + 2, bottom + 2);
        for (int column = first_column; column <= right + 2; ++column)
            console_putch(byte(shadow_block));
    }

    console_set_wrap(true);
    if (border == -1)
        console_window(left, top, right, bottom);
    else
        console_window(left + 1, top + 1, right - 1, bottom - 1);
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
        if (takes_no_cell(*c))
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
