#include "window/window_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "window/console.h"

namespace zelk {
namespace {

// Window text goes into cells, not through the console: a control character,
// backspace included, moves nothing and is passed over.
bool passed_over_in_window_text(char c) { return c == '\n' || c == '\r' || c == '\a' || c == '\b'; }

int markup_color(char letter)
{
    switch (letter) {
    case 'k': return 0;
    case 'b': return 1;
    case 'g': return 2;
    case 'c': return 3;
    case 'r': return 4;
    case 'm': return 5;
    case 'n': return 6;
    case 'w': return 7;
    case 'K': return 8;
    case 'B': return 9;
    case 'G': return 10;
    case 'C': return 11;
    case 'R': return 12;
    case 'M': return 13;
    case 'Y': return 14;
    case 'W': return 15;
    default: return -1;
    }
}

// The colour of the markup starting at `text`, or -1 when none starts there.
// The checks stop at the first NUL, so a markup cut by the end is text.
int markup_at(const char* text)
{
    if (text[0] != '/' || text[1] != '/' || text[2] == '\0')
        return -1;
    return markup_color(text[2]);
}

std::uint8_t written_attribute(std::uint8_t old, WindowColors colors)
{
    const int background = colors.background, text_color = colors.text_color;
    const bool keep_background = background == number_of(Background::keep);
    const bool keep_text = text_color == number_of(Color::keep);
    if (keep_background && keep_text)
        return old;
    // Or rather than add: a blinking text colour over a blinking cell must
    // keep the blink, not carry it out of the byte.
    if (keep_background)
        return static_cast<std::uint8_t>((old & 0xF0) | text_color);
    if (keep_text)
        return static_cast<std::uint8_t>((old & 0x0F) + 16 * (background & 7));
    return static_cast<std::uint8_t>(text_color + 16 * (background & 7));
}

int image_width(const TextWindow& window) { return window.right - window.left + 1; }

Cell& image_cell(TextWindow& window, int column, int row)
{
    return window.image[static_cast<std::size_t>(row * image_width(window) + column)];
}

// Puts one image row back on the screen, from image column `from` to screen
// column `window.right` - 1. Without a shadow that is the inside's last cell;
// with one, `right` is the shadow's outer column, so the right border and
// the first shadow column go back too, as the image holds them.
void redraw_row(const TextWindow& window, int row, int from)
{
    const std::size_t start = static_cast<std::size_t>(row * image_width(window) + from);
    console_put_rect(Rect{window.left + from, window.top + row, window.right - 1, window.top + row},
                     window.image.data() + start);
}

// The cells a line takes, as centring and right alignment count them: the
// first character is never counted, so a line of n characters places as if
// it had n - 1. Markup and the characters passed over take none; counting
// stops at `room`.
int counted_length(const char* text, int room)
{
    int count = 0;
    if (text[0] == '\0')
        return 0;
    for (const char* c = text + 1; *c != '\0' && count < room;) {
        if (markup_at(c) >= 0) {
            c += 3;
            continue;
        }
        if (!passed_over_in_window_text(*c))
            ++count;
        ++c;
    }
    return count;
}

// How many cells the line starts after its first place (the inside's first
// cell, or the left border for Column::left_border); none when a column
// number lies at or beyond the window's right edge, and the line is not
// written.
std::optional<int> cells_skipped(const TextWindow& window, Column column, int count)
{
    const int room = inside_width(window);
    int advance = 0;
    switch (column) {
    case Column::centred:
        advance = (room - 1) / 2 - count / 2;
        break;
    case Column::right:
        advance = room - 1 - count;
        break;
    case Column::fill:
    case Column::left:
    case Column::left_border:
        break;
    default:
        if (number_of(column) >= window.right)
            return std::nullopt;
        advance = std::max(number_of(column), 0);
        break;
    }
    return std::max(advance, 0);
}

struct WrittenLine {
    int next_cell;        // the image column after the last one written
    WindowColors colors;  // as the line's markup left them
};

// Writes the text from image column `cell` on, the inside's cells counted
// from `counter` up to its last; markup switches the text colour.
WrittenLine write_cells(TextWindow& window, int row, int cell, int counter, const char* text, WindowColors colors)
{
    const int room = inside_width(window);
    for (const char* c = text; *c != '\0' && counter <= room;) {
        if (passed_over_in_window_text(*c)) {
            ++c;
            continue;
        }
        if (int color = markup_at(c); color >= 0) {
            colors = fit_colors_to_display(window, {colors.background, color});
            c += 3;
            continue;
        }
        Cell& target = image_cell(window, cell, row);
        target = {static_cast<std::uint8_t>(*c), written_attribute(target.attr, colors)};
        ++cell;
        ++counter;
        ++c;
    }
    return {cell, colors};
}

// Column::fill blanks the rest of the inside after the line. The check of
// `cell` only guards the border: the count is never below the cells written
// less one, so it never cuts a blank.
void blank_rest(TextWindow& window, int row, int cell, int count, WindowColors colors)
{
    const int room = inside_width(window);
    for (int counter = count + 1; counter <= room - 1 && cell <= room; ++counter, ++cell) {
        Cell& target = image_cell(window, cell, row);
        target = {' ', written_attribute(target.attr, colors)};
    }
}

}  // namespace

void text_window_write(TextWindow& window, Column column, int row, Background background, Color text_color,
                       const char* text)
{
    const WindowColors colors = fit_colors_to_display(window, {number_of(background), number_of(text_color)});
    if (!text_window_usable(window) || row < 0 || row > frame_bottom(window) - window.top)
        return;
    const int room = inside_width(window);
    const int count = counted_length(text, room);
    const std::optional<int> skipped = cells_skipped(window, column, count);
    if (!skipped)
        return;
    const int first = (column == Column::left_border ? 0 : 1) + *skipped;
    const WrittenLine line = write_cells(window, row, first, 1 + *skipped, text, colors);
    if (column == Column::fill)
        blank_rest(window, row, line.next_cell, count, line.colors);
    if (window.shown)
        redraw_row(window, row, column == Column::left_border ? 0 : 1);
}

void text_window_printf(TextWindow& window, Column column, int row, Background background, Color text_color,
                        const char* format, ...)
{
    // Room for 4095 characters; a longer result is cut there.
    char formatted[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    if (length < 0)
        formatted[0] = '\0';
    text_window_write(window, column, row, background, text_color, formatted);
}

void text_window_clear(TextWindow& window)
{
    if (!text_window_usable(window))
        return;
    // A blank border is blanked with the inside; a drawn one stays.
    const int ring = window.border == -1 ? 0 : 1;
    for (int row = ring; row <= frame_bottom(window) - window.top - ring; ++row)
        for (int column = ring; column <= frame_right(window) - window.left - ring; ++column)
            image_cell(window, column, row).ch = ' ';
    if (window.shown)
        text_window_show(window);
}

void text_window_set_colors(TextWindow& window, Background background_asked, Color text_color_asked)
{
    const auto [background, text_color] =
        fit_colors_to_display(window, {number_of(background_asked), number_of(text_color_asked)});
    if (!text_window_usable(window))
        return;
    const std::uint8_t full = static_cast<std::uint8_t>(text_color + 16 * (background & 7));
    const int last_row = frame_bottom(window) - window.top;
    const int last_column = frame_right(window) - window.left;
    for (int row = 0; row <= last_row; ++row) {
        for (int column = 0; column <= last_column; ++column) {
            Cell& cell = image_cell(window, column, row);
            const bool ring = row == 0 || row == last_row || column == 0 || column == last_column;
            cell.attr = ring ? full : static_cast<std::uint8_t>((cell.attr & 0x0F) + 16 * (background & 7));
        }
    }
    if (window.shown)
        text_window_show(window);
}

}  // namespace zelk
