// What a tmux pane shows, cell by cell: the character and its colours as
// PC text colours, read back from `capture-pane -p -e -N` (text with SGR
// escapes), and a check of such a screen against a Picture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/picture.h"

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
    // The same with its trailing blanks cut: the row as a program printed it.
    std::string printed(int row) const;
    bool contains(std::string_view utf8) const;
    // Every row as text, for failure messages.
    std::string dump() const;
};

// The capture's lines, each with its escapes, into cells. The PC colours are
// the ANSI ones with the red and blue bits exchanged; 90-97 are the bright
// text colours 8-15.
PaneScreen parse_capture(std::string_view captured);

// The pane against a picture (support/picture.h) of screen rows `top`,
// `top` + 1, ...: the rows and columns outside it are not looked at. The
// characters are compared as the terminal shows them, in Unicode.
::testing::AssertionResult pane_shows(const PaneScreen& screen, const Picture& picture);

}  // namespace zelk::test
