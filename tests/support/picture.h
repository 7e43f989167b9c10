// An expected screen written so that it reads like the screen: rows of
// characters (UTF-8; each stands for its code page 437 glyph) and rows of
// colour letters, with a legend saying what each letter stands for. It is
// written out row by row, or drawn into (text, fill, frame) as the program
// draws it. One description for every screen a test looks at: the screen
// memory (support/screen_check.h) and a terminal's screen, a tmux pane or
// libvterm's (support/tmux_screen.h, support/vterm.h).
//
//   '·' in a character row: any character (in the screen memory: the one
//                           the cell had before)
//   '.' in a colour row:    any colours (likewise)
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// A colour a letter leaves open: the text colour of a blank, the
// background of a full block.
constexpr int any_colour = -2;

// What a colour letter stands for: a PC text colour (0-15), a background
// (0-7) and blinking.
struct CellColours {
    int fg = any_colour;
    int bg = any_colour;
    bool blink = false;

    CellColours() = default;
    CellColours(int text, int background, bool blinking = false) : fg(text), bg(background), blink(blinking) {}
    // A PC attribute byte: blink, background, text colour.
    CellColours(std::uint8_t attr) : fg(attr & 0x0F), bg((attr >> 4) & 0x07), blink((attr & 0x80) != 0) {}
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

struct Legend : std::map<char, CellColours> {
    using std::map<char, CellColours>::map;
    Legend() = default;
    // Letters for PC attribute bytes.
    Legend(const std::map<char, std::uint8_t>& attrs)
    {
        for (const auto& [letter, attr] : attrs)
            emplace(letter, CellColours(attr));
    }
};

struct Picture {
    int left = 1;  // screen column and row of the first row's first cell
    int top = 1;
    std::vector<std::string> chars;
    std::vector<std::string> colors;
    Legend legend;

    // Writes into the picture a row at a time, at the screen's columns.
    class RowPen {
    public:
        RowPen(Picture& picture, int row) : picture_(picture), row_(row) {}
        // `text` from screen column `column`, in colour `letter`.
        RowPen& put(int column, std::string_view text, char letter);

    private:
        Picture& picture_;
        int row_;
    };

    // Adds a row of `width` blanks in colour `letter`, and a pen for it.
    RowPen add_row(char letter, int width = 80);
    // A pen for the row that stands on screen row `row`.
    RowPen row(int row) { return RowPen(*this, row); }
    // Only the top left `columns` x `rows` of the screen.
    void clip(int columns, int rows);

    // A picture of the whole screen with every cell as it was ('·', '.'),
    // to draw into.
    static Picture over_screen(int columns = 80, int rows = 25);

    // Drawing at screen columns and rows; the rectangles run from column x1,
    // row y1 to column x2, row y2, both included. Each set of colours gets a letter
    // of its own in the legend.
    void draw(int column, int row, std::u32string_view cells, const CellColours& colours);
    // The same in the PC's own terms: code page 437 bytes in an attribute.
    void text(int column, int row, std::string_view cp437, std::uint8_t attr);
    void fill(int x1, int y1, int x2, int y2, std::uint8_t ch, std::uint8_t attr);
    // A frame of single (1) or double (2) lines around the rectangle, its
    // inside blank, all in one attribute.
    void frame(int x1, int y1, int x2, int y2, int lines, std::uint8_t attr);
    // The letter that stands for `colours`, added to the legend if new.
    char letter_for(const CellColours& colours);
};

// The glyph a code page 437 byte shows, and back (0x00-0x7F stand for
// themselves). 0xFA's glyph is the picture's '·', so a picture cannot ask
// for that byte.
char32_t glyph_of(std::uint8_t byte);
std::optional<std::uint8_t> byte_of(char32_t glyph);
// Code page 437 text as UTF-8.
std::string glyphs(std::string_view cp437);

// UTF-8 into code points and back (the pictures' own text is always well
// formed; a broken sequence reads as U+FFFD).
std::u32string utf32(std::string_view utf8);
std::string utf8(std::u32string_view text);

namespace detail {
// The code point of the UTF-8 sequence at text[i]; i moves past it.
char32_t decode_at(std::string_view text, std::size_t& i);
}  // namespace detail

}  // namespace zelk::test
