// Cell-by-cell checks of the screen memory against a Picture (see
// support/picture.h) laid over the screen as it was before: every cell
// outside the picture, and every '·' and '.' in it, must be as it was.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/picture.h"
#include "support/repeat.h"
#include "window/screen.h"

namespace zelk::test {

using ScreenShot = ScreenMemory;

inline ScreenShot screen_shot() { return screen(); }

// Neighbouring cells differ in character and attribute, so a stray write
// anywhere shows up.
inline void fill_screen_pattern()
{
    for (int row = 1; row <= screen_height; ++row)
        for (int column = 1; column <= screen_width; ++column)
            screen_cell(column, row) = Cell{static_cast<std::uint8_t>('a' + (column + 3 * row) % 26),
                                            static_cast<std::uint8_t>(0x80 + (column * 7 + row * 11) % 0x70)};
}

// Puts plain text on the screen, all in one attribute.
inline void put_text(int column, int row, std::string_view text, std::uint8_t attr)
{
    for (char c : text)
        screen_cell(column++, row) = Cell{static_cast<std::uint8_t>(c), attr};
}

namespace detail {

constexpr int keep_char = -1;

// The code page 437 byte for one UTF-8 character of a picture, or keep_char.
inline std::optional<int> cp437_of(char32_t code)
{
    if (code == U'·')
        return keep_char;
    std::optional<std::uint8_t> byte = byte_of(code);
    if (!byte)
        return std::nullopt;
    return int{*byte};
}

inline std::optional<std::vector<int>> decode_row(std::string_view row)
{
    std::vector<int> cells;
    for (char32_t code : utf32(row)) {
        std::optional<int> cell = cp437_of(code);
        if (!cell)
            return std::nullopt;
        cells.push_back(*cell);
    }
    return cells;
}

// The attribute a cell should have: the letter's colours, and the bits of
// those it leaves open as in `got` (named in `open_bits`).
inline std::uint8_t attr_of(const CellColours& colours, std::uint8_t got, std::uint8_t& open_bits)
{
    open_bits = static_cast<std::uint8_t>((colours.fg == any_colour ? 0x0F : 0) | (colours.bg == any_colour ? 0x70 : 0));
    std::uint8_t attr = static_cast<std::uint8_t>((colours.blink ? 0x80 : 0) | (colours.fg & 0x0F) << 0 |
                                                  (colours.bg & 0x07) << 4);
    return static_cast<std::uint8_t>((attr & ~open_bits) | (got & open_bits));
}

inline std::string describe(Cell cell, std::uint8_t open_bits = 0)
{
    std::ostringstream out;
    out << std::hex << "0x" << int{cell.ch};
    if (cell.ch >= 0x20 && cell.ch < 0x7F)
        out << " '" << static_cast<char>(cell.ch) << "'";
    out << " attr 0x" << int{cell.attr};
    if (open_bits)
        out << " (any in 0x" << int{open_bits} << ")";
    return out.str();
}

}  // namespace detail

// The screen as screen_clear_all leaves it: the one a picture drawn from
// Picture::over_screen lies on when the test starts from a cleared screen.
inline ScreenShot cleared_screen() { return ScreenShot{}; }

// The whole of `got`: the picture's cells as drawn, every other cell as in
// `before`.
inline ::testing::AssertionResult screen_is(const ScreenMemory& got, const ScreenShot& before,
                                            const Picture& picture)
{
    if (picture.chars.size() != picture.colors.size())
        return ::testing::AssertionFailure() << "picture has " << picture.chars.size() << " character rows and "
                                             << picture.colors.size() << " colour rows";
    // expected[row][column]: a character (or keep_char) and a colour letter
    std::map<std::pair<int, int>, std::pair<int, char>> expected;
    for (std::size_t r = 0; r < picture.chars.size(); ++r) {
        std::optional<std::vector<int>> chars = detail::decode_row(picture.chars[r]);
        if (!chars)
            return ::testing::AssertionFailure() << "picture row " << r << " has a character with no cell";
        if (chars->size() != picture.colors[r].size())
            return ::testing::AssertionFailure() << "picture row " << r << " has " << chars->size()
                                                 << " characters and " << picture.colors[r].size() << " colours";
        for (std::size_t c = 0; c < chars->size(); ++c) {
            int column = picture.left + static_cast<int>(c);
            int row = picture.top + static_cast<int>(r);
            if (column < 1 || column > screen_width || row < 1 || row > screen_height)
                return ::testing::AssertionFailure() << "picture reaches off the screen";
            char letter = picture.colors[r][c];
            if (letter != '.' && !picture.legend.count(letter))
                return ::testing::AssertionFailure() << "colour letter '" << letter << "' is not in the legend";
            expected[{row, column}] = {(*chars)[c], letter};
        }
    }

    std::ostringstream wrong;
    int mismatches = 0;
    for (int row = 1; row <= screen_height; ++row) {
        for (int column = 1; column <= screen_width; ++column) {
            Cell want = before.cells[row - 1][column - 1];
            const Cell cell = got.cells[row - 1][column - 1];
            // The attribute bits the picture leaves open are taken as they are.
            std::uint8_t open_bits = 0;
            if (auto found = expected.find({row, column}); found != expected.end()) {
                auto [ch, letter] = found->second;
                if (ch != detail::keep_char)
                    want.ch = static_cast<std::uint8_t>(ch);
                if (letter != '.')
                    want.attr = detail::attr_of(picture.legend.at(letter), cell.attr, open_bits);
            }
            if (cell == want)
                continue;
            if (++mismatches <= 12)
                wrong << "\n  column " << column << " row " << row << ": want " << detail::describe(want, open_bits)
                      << ", got " << detail::describe(cell);
        }
    }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " cells differ:" << wrong.str();
}

// The screen memory as it is now.
inline ::testing::AssertionResult screen_is(const ScreenShot& before, const Picture& picture)
{
    return screen_is(screen(), before, picture);
}

// Every one of the 80x25 cells, character and attribute, as in `want`.
inline ::testing::AssertionResult same_screen(const ScreenMemory& want, const ScreenMemory& got)
{
    return screen_is(got, want, Picture{});
}

}  // namespace zelk::test
