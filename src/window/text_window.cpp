#include "window/text_window.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "window/console.h"
#include "window/framed_screen.h"

namespace zelk {
namespace {

int refused_request = 0;

bool take_cells(std::vector<Cell>& cells, std::size_t count)
{
    if (refused_request > 0 && --refused_request == 0)
        return false;
    try {
        cells.assign(count, Cell{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A rectangle turned inside out holds no cells at all (rather than a
// negative count that the arrays would be sized by).
std::size_t cell_count(int left, int top, int right, int bottom)
{
    if (right < left || bottom < top)
        return 0;
    return static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1);
}

int monochrome_background(int background) { return background <= 4 ? 0 : 7; }

// The reduction of the opening makes dim text on black white; the one of
// later text makes it dark grey. A monochrome board's windows show both: a
// frame opened in dim colours is white, dim text written into it dark grey.
int monochrome_text_at_opening(int text_color, int reduced_background)
{
    return text_color < 8 && reduced_background == 7 ? 0 : 15;
}

int monochrome_text(int text_color, int reduced_background)
{
    if (text_color >= 8)
        return 15;
    return reduced_background == 7 ? 0 : 8;
}

std::uint8_t attribute(int background, int text_color)
{
    return static_cast<std::uint8_t>(text_color + 16 * (background & 7));
}

Cell shadow_cell(Shadow kind, Cell under)
{
    switch (kind) {
    case Shadow::see_through:
        return {under.ch, 0x07};
    case Shadow::black:
        return {shadow_block, 0x00};
    case Shadow::dark_grey:
        return {shadow_block, 0x08};
    default:
        return under;  // no kind of shadow of its own: the screen shows through as it is
    }
}

}  // namespace

void text_window_refuse_allocation(int nth) { refused_request = nth; }

int frame_right(const TextWindow& window) { return window.shadow != 0 ? window.right - 2 : window.right; }
int frame_bottom(const TextWindow& window) { return window.shadow != 0 ? window.bottom - 1 : window.bottom; }
int inside_width(const TextWindow& window) { return frame_right(window) - window.left - 1; }

bool text_window_usable(const TextWindow& window)
{
    const std::size_t count = cell_count(window.left, window.top, window.right, window.bottom);
    return count != 0 && window.image.size() == count && window.saved.size() == count;
}

void fit_colors_to_display(const TextWindow& window, int* background, int* text_color)
{
    if (window.display != display_monochrome)
        return;
    const std::uint8_t first = window.image.empty() ? std::uint8_t{0x07} : window.image.front().attr;
    // The blink bit reads as a sign here, so a blinking cell counts as dark.
    const int background_in = background ? *background : static_cast<std::int8_t>(first) >> 4;
    const int text_in = text_color ? *text_color : first & 0x0F;
    const int reduced = monochrome_background(background_in);
    if (background)
        *background = reduced;
    if (text_color)
        *text_color = monochrome_text(text_in, reduced);
}

int text_window_open(TextWindow& window, Rect frame, Background background_asked, Color text_color_asked,
                     Frame border, Shadow shadow)
{
    const int left = frame.left, top = frame.top, right = frame.right, bottom = frame.bottom;
    int background = number_of(background_asked);
    int text_color = number_of(text_color_asked);
    switch (console_text_mode()) {
    case mode_bw40:
    case mode_bw80:
    case mode_mono:
        window.display = display_monochrome;
        background = monochrome_background(background);
        text_color = monochrome_text_at_opening(text_color, background);
        break;
    case mode_c40:
    case mode_c80:
    case mode_c4350:
        window.display = display_colour;
        break;
    default:
        break;  // an unknown mode keeps the display kind the window had
    }

    if (left < 1 || top < 1 || right > screen_width || bottom > screen_height)
        return 1;
    window.left = static_cast<std::int16_t>(left);
    window.top = static_cast<std::int16_t>(top);
    window.right = static_cast<std::int16_t>(right);
    window.bottom = static_cast<std::int16_t>(bottom);
    window.shown = 0;

    int first_shadow_row = 0;     // counted from 1 at the frame's top row
    int first_shadow_column = 0;  // counted from 1 at the frame's left column
    if (shadow != Shadow::none && (right > screen_width - 2 || bottom > screen_height - 1)) {
        shadow = Shadow::none;
    } else if (shadow != Shadow::none) {
        window.right = static_cast<std::int16_t>(right + 2);
        window.bottom = static_cast<std::int16_t>(bottom + 1);
        first_shadow_row = std::max(shadow_fifth(bottom - top), 2);
        first_shadow_column = std::max(shadow_three_twentieths(right - left), 2);
    }
    window.border = static_cast<std::int16_t>(
        border == Frame::single_line || border == Frame::double_line ? number_of(border) : number_of(Frame::none));
    window.shadow = static_cast<std::int16_t>(number_of(shadow));

    const std::size_t count = cell_count(window.left, window.top, window.right, window.bottom);
    if (count == 0 || !take_cells(window.image, count) || !take_cells(window.saved, count)) {
        window.image = {};
        window.saved = {};
        return 1;
    }

    console_get_rect(window.left, window.top, window.right, window.bottom, window.image.data());
    const int width = window.right - window.left + 1;
    auto cell = [&](int column, int row) -> Cell& {
        return window.image[static_cast<std::size_t>((row - top) * width + (column - left))];
    };

    const BorderSet set = border_set(border);
    const std::uint8_t attr = attribute(background, text_color);
    for (int row = top; row <= bottom; ++row) {
        std::uint8_t first = set.vertical;
        std::uint8_t fill = ' ';
        std::uint8_t last = set.vertical;
        if (row == top) {
            first = set.top_left;
            fill = set.horizontal;
            last = set.top_right;
        } else if (row == bottom) {
            first = set.bottom_left;
            fill = set.horizontal;
            last = set.bottom_right;
        }
        for (int column = left; column <= right; ++column)
            cell(column, row) = {column == left ? first : column == right ? last : fill, attr};
    }

    if (shadow != Shadow::none) {
        for (int row = top + first_shadow_row - 1; row <= bottom; ++row)
            for (int column = right + 1; column <= right + 2; ++column)
                cell(column, row) = shadow_cell(shadow, cell(column, row));
        for (int column = left + first_shadow_column - 1; column <= window.right; ++column)
            cell(column, bottom + 1) = shadow_cell(shadow, cell(column, bottom + 1));
    }

    console_get_rect(window.left, window.top, window.right, window.bottom, window.saved.data());
    return 0;
}

void text_window_show(TextWindow& window)
{
    if (!text_window_usable(window))
        return;
    if (window.shown != 1)
        console_get_rect(window.left, window.top, window.right, window.bottom, window.saved.data());
    console_put_rect(window.left, window.top, window.right, window.bottom, window.image.data());
    window.shown = 1;
}

void text_window_hide(TextWindow& window)
{
    if (!text_window_usable(window))
        return;
    console_put_rect(window.left, window.top, window.right, window.bottom, window.saved.data());
    window.shown = 0;
}

}  // namespace zelk
