// An expected screen written so that it reads like the screen: rows of
// characters (UTF-8; the box drawing characters stand for their code page
// 437 glyphs) and rows of colour letters, with a legend saying what each
// letter stands for. One description for every screen a test looks at: the
// screen memory (support/screen_check.h) and a real terminal's pane
// (support/tmux_screen.h).
//
//   '·' in a character row: any character (in the screen memory: the one
//                           the cell had before)
//   '.' in a colour row:    any colours (likewise)
#pragma once
#include <cstdint>
#include <map>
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
};

// UTF-8 into code points and back (the pictures' own text is always well
// formed; a broken sequence reads as U+FFFD).
std::u32string utf32(std::string_view utf8);
std::string utf8(std::u32string_view text);

namespace detail {
// The code point of the UTF-8 sequence at text[i]; i moves past it.
char32_t decode_at(std::string_view text, std::size_t& i);
}  // namespace detail

}  // namespace zelk::test
