#include "window/window_text.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

std::uint8_t written_attribute(std::uint8_t old, int background, int text_color)
{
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
    console_put_rect(window.left + from, window.top + row, window.right - 1, window.top + row,
                     window.image.data() + start);
}

}  // namespace

void text_window_write(TextWindow& window, Column column_asked, int row, Background background_asked,
                       Color text_color_asked, const char* text)
{
    const int column = number_of(column_asked);
    int background = number_of(background_asked);
    int text_color = number_of(text_color_asked);
    fit_colors_to_display(window, &background, &text_color);
    if (!text_window_usable(window) || row < 0 || row > frame_bottom(window) - window.top)
        return;
    const int wi = inside_width(window);

    // The first character is never counted, so a line of n characters
    // centres and right-aligns as if it had n - 1.
    int count = 0;
    if (text[0] != '\0') {
        for (const char* c = text + 1; *c != '\0' && count < wi;) {
            if (markup_at(c) >= 0) {
                c += 3;
                continue;
            }
            if (!passed_over_in_window_text(*c))
                ++count;
            ++c;
        }
    }

    int advance = 0;
    int position = 1;  // cell 0 is the left border, 1 to wi the inside
    switch (column_asked) {
    case Column::centred:
        advance = (wi - 1) / 2 - count / 2;
        break;
    case Column::right:
        advance = wi - 1 - count;
        break;
    case Column::fill:
    case Column::left:
        break;
    case Column::left_border:
        position = 0;
        break;
    default:
        if (column >= window.right)
            return;
        if (column > 0)
            advance = column;
        break;
    }
    if (advance < 1)
        advance = 0;
    position += advance;
    int counter = 1 + advance;

    for (const char* c = text; *c != '\0' && counter <= wi;) {
        if (passed_over_in_window_text(*c)) {
            ++c;
            continue;
        }
        if (int color = markup_at(c); color >= 0) {
            text_color = color;
            fit_colors_to_display(window, &background, &text_color);
            c += 3;
            continue;
        }
        Cell& cell = image_cell(window, position, row);
        cell = {static_cast<std::uint8_t>(*c), written_attribute(cell.attr, background, text_color)};
        ++position;
        ++counter;
        ++c;
    }

    if (column_asked == Column::fill) {
        // The position check only guards the border: the count is never
        // below the cells written less one, so it never cuts a blank.
        for (counter = count + 1; counter <= wi - 1 && position <= wi; ++counter, ++position) {
            Cell& cell = image_cell(window, position, row);
            cell = {' ', written_attribute(cell.attr, background, text_color)};
        }
    }

    if (window.shown)
        redraw_row(window, row, column_asked == Column::left_border ? 0 : 1);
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
    int background = number_of(background_asked);
    int text_color = number_of(text_color_asked);
    fit_colors_to_display(window, &background, &text_color);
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
