// What a tmux pane shows, cell by cell: the character and its colours as
// PC text colours, read back from `capture-pane -p -e -N` (text with SGR
// escapes), and a check of such a screen against a picture that reads like
// it: rows of characters and rows of colour letters with a legend.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// A colour the terminal was left at (SGR 39 or 49).
constexpr int terminal_default = -1;

struct PaneCell {
    char32_t ch = U' ';
    int fg = terminal_default;  // PC text colour 0-15
    int bg = terminal_default;  // PC background 0-7
    bool blink = false;
    friend bool operator==(const PaneCell&, const PaneCell&) = default;
};

struct PaneScreen {
    std::vector<std::vector<PaneCell>> rows;  // rows[row - 1][column - 1]

    int height() const { return static_cast<int>(rows.size()); }
    // A blank in the terminal's default colours off the captured lines.
    PaneCell at(int column, int row) const;
    // The characters of one row, as UTF-8, trailing blanks kept.
    std::string text(int row) const;
    bool contains(std::string_view utf8) const;
    // Every row as text, for failure messages.
    std::string dump() const;
};

// The capture's lines, each with its escapes, into cells. The PC colours are
// the ANSI ones with the red and blue bits exchanged; 90-97 are the bright
// text colours 8-15.
PaneScreen parse_capture(std::string_view captured);

// The colours a letter of a picture stands for; any_colour leaves one out
// (the text colour of a blank, the background of a full block).
constexpr int any_colour = -2;
struct CellColours {
    int fg = any_colour;
    int bg = any_colour;
    bool blink = false;
};

// One screen row of a picture, as wide as the screen: blanks of one colour
// letter, and the pieces put on them at the 1-based columns where they stand.
// '·' among the characters means "whatever character"; '.' as a colour
// letter "whatever colours".
struct PictureRow {
    std::u32string chars;
    std::string colours;
    explicit PictureRow(char colour, int width = 80);
    PictureRow& put(int column, std::string_view utf8_text, char colour);
};

// Screen rows `top`, `top` + 1, ...; the rows below and above are not looked at.
struct PanePicture {
    int top = 1;
    std::vector<PictureRow> rows;
    std::map<char, CellColours> legend;
};

::testing::AssertionResult pane_shows(const PaneScreen& screen, const PanePicture& picture);

// UTF-8 into code points (the picture's own text is always well formed).
std::u32string utf32(std::string_view utf8);
std::string utf8(std::u32string_view text);

}  // namespace zelk::test
