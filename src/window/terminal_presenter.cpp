#include "window/terminal_presenter.h"

#include <algorithm>
#include <string>

#include "window/cp437.h"

namespace zelk {
namespace {

// PC colour order is blue-green-red from bit 0, ANSI order red-green-blue.
int ansi_colour(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

int foreground(std::uint8_t attr)
{
    return ((attr & 0x08) ? 90 : 30) + ansi_colour(attr & 0x07);
}

int background(std::uint8_t attr) { return 40 + ansi_colour((attr >> 4) & 0x07); }

void move_to(std::string& out, TerminalPicture& p, int column, int row)
{
    if (p.at_row == row && p.at_column == column)
        return;
    if (p.at_row == row && p.at_column > 0 && column > p.at_column) {
        int n = column - p.at_column;
        out += n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
    } else if (column == 1) {
        out += "\x1b[" + std::to_string(row) + "H";
    } else {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    p.at_column = column;
    p.at_row = row;
}

void set_attr(std::string& out, TerminalPicture& p, std::uint8_t attr)
{
    if (p.attr == attr)
        return;
    std::string params;
    auto append = [&params](const std::string& s) { params += (params.empty() ? "" : ";") + s; };
    // Blink can only be switched off by a reset, which takes the colours too.
    if (p.attr < 0 || ((p.attr & 0x80) && !(attr & 0x80))) {
        params = attr_sgr(attr);
    } else {
        auto old = static_cast<std::uint8_t>(p.attr);
        if ((attr & 0x80) && !(old & 0x80))
            append("5");
        if (foreground(attr) != foreground(old))
            append(std::to_string(foreground(attr)));
        if (background(attr) != background(old))
            append(std::to_string(background(attr)));
    }
    out += "\x1b[" + params + "m";
    p.attr = attr;
}

int visible_columns(const TerminalPicture& p) { return std::min(p.columns, screen_width); }
int visible_rows(const TerminalPicture& p) { return std::min(p.rows, screen_height); }

bool cursor_fits(const TerminalPicture& p, const TerminalCursor& c)
{
    return c.column >= 1 && c.row >= 1 && c.column <= visible_columns(p) && c.row <= visible_rows(p);
}

// One frame being put together. The cursor is hidden before the first cell
// is drawn, once per frame.
struct FrameWriter {
    TerminalPicture& p;
    bool full;  // everything drawn anew
    std::string out;
    bool hidden = false;

    void hide_cursor()
    {
        if (!hidden && (p.cursor_shown || full))
            out += "\x1b[?25l";
        hidden = true;
        p.cursor_shown = false;
    }
};

void draw_changed_cells(FrameWriter& frame, const ScreenMemory& memory)
{
    TerminalPicture& p = frame.p;
    const int columns = visible_columns(p);
    for (int row = 1; row <= visible_rows(p); ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = memory.cells[row - 1][column - 1];
            Cell& shown = p.shown[row - 1][column - 1];
            if (!frame.full && cell == shown)
                continue;
            frame.hide_cursor();
            move_to(frame.out, p, column, row);
            set_attr(frame.out, p, cell.attr);
            frame.out += cp437_glyph(cell.ch);
            shown = cell;
            // In the last column the terminal holds a pending wrap; only an
            // explicit move says where the cursor is after that.
            if (column == p.columns)
                p.at_column = p.at_row = 0;
            else
                ++p.at_column;
        }
    }
}

void place_cursor(FrameWriter& frame, TerminalCursor cursor)
{
    TerminalPicture& p = frame.p;
    if (cursor.visible && cursor_fits(p, cursor)) {
        move_to(frame.out, p, cursor.column, cursor.row);
        if (!p.cursor_shown)
            frame.out += "\x1b[?25h";
        p.cursor_shown = true;
    } else {
        frame.hide_cursor();
    }
}

}  // namespace

std::string attr_sgr(std::uint8_t attr)
{
    std::string s = "0;";
    if (attr & 0x80)
        s += "5;";
    return s + std::to_string(foreground(attr)) + ";" + std::to_string(background(attr));
}

void picture_invalidate(TerminalPicture& picture)
{
    picture.known = false;
    picture.at_column = picture.at_row = 0;
    picture.attr = -1;
}

void picture_resize(TerminalPicture& picture, int columns, int rows)
{
    picture.columns = columns > 0 ? columns : screen_width;
    picture.rows = rows > 0 ? rows : screen_height;
    picture_invalidate(picture);
}

std::string present_frame(TerminalPicture& p, const ScreenMemory& memory, TerminalCursor cursor)
{
    FrameWriter frame{p, !p.known, {}, false};
    if (frame.full) {
        frame.hide_cursor();
        frame.out += "\x1b[0m\x1b[H\x1b[2J";
        p.attr = -1;
        p.at_column = p.at_row = 1;
    }
    draw_changed_cells(frame, memory);
    p.known = true;
    place_cursor(frame, cursor);
    return frame.out;
}

std::string leave_frame(TerminalPicture& p, TerminalCursor cursor)
{
    std::string out = "\x1b[0m";
    p.attr = -1;
    int column = std::clamp(cursor.column, 1, std::max(p.columns, 1));
    int row = std::clamp(cursor.row, 1, std::max(p.rows, 1));
    p.at_column = p.at_row = 0;  // a move of its own, whatever the frames left
    move_to(out, p, column, row);
    out += "\x1b[?25h";
    p.cursor_shown = true;
    return out;
}

std::string hand_back_bytes(const TerminalPicture& p)
{
    // A line feed, not a move: below the last row of the terminal there is
    // no line to move to, and the terminal scrolls only for a line feed.
    return "\x1b[0m\x1b[" + std::to_string(visible_rows(p)) + "H\r\n\x1b[?25h";
}

std::string hand_back_frame(TerminalPicture& p)
{
    std::string out = hand_back_bytes(p);
    p.attr = -1;
    p.at_column = p.at_row = 0;
    p.cursor_shown = true;
    return out;
}

}  // namespace zelk
