#include "window/text_window.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>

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
std::size_t cell_count(Rect r)
{
    if (r.right < r.left || r.bottom < r.top)
        return 0;
    return static_cast<std::size_t>(r.right - r.left + 1) * static_cast<std::size_t>(r.bottom - r.top + 1);
}

Rect extent(const TextWindow& window) { return {window.left, window.top, window.right, window.bottom}; }

// A cell of the window's image by its place on the screen.
Cell& image_at(TextWindow& window, int column, int row)
{
    const int width = window.right - window.left + 1;
    return window.image[static_cast<std::size_t>((row - window.top) * width + (column - window.left))];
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

// The display kind of a text mode; none for a mode the BIOS does not have.
std::optional<DisplayKind> display_of(TextMode mode)
{
    switch (mode) {
    case mode_bw40:
    case mode_bw80:
    case mode_mono:
        return display_monochrome;
    case mode_c40:
    case mode_c80:
    case mode_c4350:
        return display_colour;
    }
    return std::nullopt;
}

// The colours of the frame: on a monochrome display reduced as the opening
// reduces them (see monochrome_text_at_opening).
WindowColors colors_at_opening(std::optional<DisplayKind> display, WindowColors asked)
{
    if (display != display_monochrome)
        return asked;
    const int background = monochrome_background(asked.background);
    return {background, monochrome_text_at_opening(asked.text_color, background)};
}

// The shadow takes two columns right of the frame and one row below it.
bool shadow_fits(Rect frame) { return frame.right <= screen_width - 2 && frame.bottom <= screen_height - 1; }

void set_extent(TextWindow& window, Rect frame, Shadow shadow)
{
    const int room = shadow == Shadow::none ? 0 : 1;
    window.left = static_cast<std::int16_t>(frame.left);
    window.top = static_cast<std::int16_t>(frame.top);
    window.right = static_cast<std::int16_t>(frame.right + 2 * room);
    window.bottom = static_cast<std::int16_t>(frame.bottom + room);
}

void draw_frame(TextWindow& window, Rect frame, const BorderSet& set, std::uint8_t attr)
{
    for (int row = frame.top; row <= frame.bottom; ++row) {
        std::uint8_t first = set.vertical;
        std::uint8_t fill = ' ';
        std::uint8_t last = set.vertical;
        if (row == frame.top) {
            first = set.top_left;
            fill = set.horizontal;
            last = set.top_right;
        } else if (row == frame.bottom) {
            first = set.bottom_left;
            fill = set.horizontal;
            last = set.bottom_right;
        }
        for (int column = frame.left; column <= frame.right; ++column)
            image_at(window, column, row) = {column == frame.left ? first : column == frame.right ? last : fill, attr};
    }
}

// Over the screen cells the image took at the opening: the two columns at
// the right start a fifth of the frame's height down, the row below three
// twentieths of its width across, neither before the frame's second row or
// column.
void draw_shadow(TextWindow& window, Rect frame, Shadow shadow)
{
    const int first_row = std::max(shadow_fifth(frame.bottom - frame.top), 2);  // 1 at the frame's top row
    const int first_column = std::max(shadow_three_twentieths(frame.right - frame.left), 2);
    for (int row = frame.top + first_row - 1; row <= frame.bottom; ++row)
        for (int column = frame.right + 1; column <= frame.right + 2; ++column)
            image_at(window, column, row) = shadow_cell(shadow, image_at(window, column, row));
    for (int column = frame.left + first_column - 1; column <= window.right; ++column)
        image_at(window, column, frame.bottom + 1) = shadow_cell(shadow, image_at(window, column, frame.bottom + 1));
}

}  // namespace

void text_window_refuse_allocation(int nth) { refused_request = nth; }

int frame_right(const TextWindow& window) { return window.shadow != 0 ? window.right - 2 : window.right; }
int frame_bottom(const TextWindow& window) { return window.shadow != 0 ? window.bottom - 1 : window.bottom; }
int inside_width(const TextWindow& window) { return frame_right(window) - window.left - 1; }

bool text_window_usable(const TextWindow& window)
{
    const std::size_t count = cell_count(extent(window));
    return count != 0 && window.image.size() == count && window.saved.size() == count;
}

WindowColors fit_colors_to_display(const TextWindow& window, WindowColors asked)
{
    if (window.display != display_monochrome)
        return asked;
    const int reduced = monochrome_background(asked.background);
    return {reduced, monochrome_text(asked.text_color, reduced)};
}

int text_window_open(TextWindow& window, Rect frame, Background background, Color text_color, Frame border,
                     Shadow shadow)
{
    // An unknown mode keeps the display kind the window had.
    const std::optional<DisplayKind> display = display_of(console_text_mode());
    if (display)
        window.display = static_cast<std::int16_t>(*display);
    const WindowColors colors = colors_at_opening(display, {number_of(background), number_of(text_color)});

    if (frame.left < 1 || frame.top < 1 || frame.right > screen_width || frame.bottom > screen_height)
        return 1;
    if (!shadow_fits(frame))
        shadow = Shadow::none;
    set_extent(window, frame, shadow);
    window.shown = 0;
    window.border = static_cast<std::int16_t>(
        border == Frame::single_line || border == Frame::double_line ? number_of(border) : number_of(Frame::none));
    window.shadow = static_cast<std::int16_t>(number_of(shadow));

    const std::size_t count = cell_count(extent(window));
    if (count == 0 || !take_cells(window.image, count) || !take_cells(window.saved, count)) {
        window.image = {};
        window.saved = {};
        return 1;
    }
    console_get_rect(extent(window), window.image.data());
    draw_frame(window, frame, border_set(border), attribute(colors.background, colors.text_color));
    if (shadow != Shadow::none)
        draw_shadow(window, frame, shadow);
    console_get_rect(extent(window), window.saved.data());
    return 0;
}

void text_window_show(TextWindow& window)
{
    if (!text_window_usable(window))
        return;
    if (window.shown != 1)
        console_get_rect(extent(window), window.saved.data());
    console_put_rect(extent(window), window.image.data());
    window.shown = 1;
}

void text_window_hide(TextWindow& window)
{
    if (!text_window_usable(window))
        return;
    console_put_rect(extent(window), window.saved.data());
    window.shown = 0;
}

}  // namespace zelk
