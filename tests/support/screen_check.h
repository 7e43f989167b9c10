// Cell-by-cell checks of the screen memory against a picture that reads like
// the screen: rows of characters (UTF-8 box drawing characters stand for
// their code page 437 bytes) and rows of attribute letters with a legend.
//
//   '·' in a character row: the character the cell had before
//   '.' in a colour row:    the attribute the cell had before
//
// Every cell outside the picture must be as it was before.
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

struct Picture {
    int left = 1;  // screen column and row of the first row's first cell
    int top = 1;
    std::vector<std::string> chars;
    std::vector<std::string> colors;
    std::map<char, std::uint8_t> legend;
};

namespace detail {

constexpr int keep_char = -1;

// The code page 437 byte for one UTF-8 character of a picture, or keep_char.
inline std::optional<int> cp437_of(char32_t code)
{
    static const std::map<char32_t, int> table = {
        {U'─', 0xC4}, {U'│', 0xB3}, {U'┌', 0xDA}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'┘', 0xD9},
        {U'═', 0xCD}, {U'║', 0xBA}, {U'╔', 0xC9}, {U'╗', 0xBB}, {U'╚', 0xC8}, {U'╝', 0xBC},
        {U'█', 0xDB}, {U'·', keep_char},
    };
    if (code < 0x80)
        return static_cast<int>(code);
    auto found = table.find(code);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

inline std::optional<std::vector<int>> decode_row(std::string_view row)
{
    std::vector<int> cells;
    for (std::size_t i = 0; i < row.size();) {
        auto byte = static_cast<unsigned char>(row[i]);
        char32_t code = byte;
        std::size_t extra = 0;
        if (byte >= 0xF0) {
            code = byte & 0x07;
            extra = 3;
        } else if (byte >= 0xE0) {
            code = byte & 0x0F;
            extra = 2;
        } else if (byte >= 0xC0) {
            code = byte & 0x1F;
            extra = 1;
        }
        if (i + extra >= row.size())
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(row[i + k]) & 0x3F);
        i += 1 + extra;
        std::optional<int> cell = cp437_of(code);
        if (!cell)
            return std::nullopt;
        cells.push_back(*cell);
    }
    return cells;
}

inline std::string describe(Cell cell)
{
    std::ostringstream out;
    out << std::hex << "0x" << int{cell.ch};
    if (cell.ch >= 0x20 && cell.ch < 0x7F)
        out << " '" << static_cast<char>(cell.ch) << "'";
    out << " attr 0x" << int{cell.attr};
    return out.str();
}

}  // namespace detail

// The whole screen: the picture's cells as drawn, every other cell as in
// `before`.
inline ::testing::AssertionResult screen_is(const ScreenShot& before, const Picture& picture)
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
            const Cell old = before.cells[row - 1][column - 1];
            Cell want = old;
            if (auto found = expected.find({row, column}); found != expected.end()) {
                auto [ch, letter] = found->second;
                if (ch != detail::keep_char)
                    want.ch = static_cast<std::uint8_t>(ch);
                if (letter != '.')
                    want.attr = picture.legend.at(letter);
            }
            const Cell got = screen_cell(column, row);
            if (got == want)
                continue;
            if (++mismatches <= 12)
                wrong << "\n  column " << column << " row " << row << ": want " << detail::describe(want)
                      << ", got " << detail::describe(got);
        }
    }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " cells differ:" << wrong.str();
}

}  // namespace zelk::test
