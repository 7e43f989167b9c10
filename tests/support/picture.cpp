// Portable: built into the Windows test program too (tests/windows.cmake).
#include "support/picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/repeat.h"

namespace zelk::test {
namespace detail {

namespace {
// The length of the UTF-8 sequence that starts with `byte`.
std::size_t sequence_length(unsigned char byte)
{
    // The lead byte alone fixes the length, from 0xF0 down: 0xE2 gives three. A lone continuation
    // byte such as 0x95 falls through to one.
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}
}  // namespace

char32_t decode_at(std::string_view text, std::size_t& i)
{
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t n = sequence_length(byte);
    // A sequence cut short by the end of the text steps over its lead byte only, so a caller's
    // loop still moves on and looks at the remaining bytes by themselves.
    if (i + n > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask drops the length bits of the lead byte, and each further byte adds six bits. For
    // '═' (E2 95 90): 0x02, then 0x95, then 0x2550.
    char32_t code = n == 1 ? byte : n == 2 ? (byte & 0x1F) : n == 3 ? (byte & 0x0F) : (byte & 0x07);
    for (std::size_t k = 1; k < n; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    return code;
}

}  // namespace detail

using detail::decode_at;

std::u32string utf32(std::string_view text)
{
    std::u32string out;
    // No step in the loop header: decode_at moves i itself, by at least one byte.
    for (std::size_t i = 0; i < text.size();)
        out += decode_at(text, i);
    return out;
}

std::string utf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // 'é' (0xE9) goes out as 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9; the longer forms
            // split six bits at a time in the same way.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {
// Code page 437's glyphs for 0x80-0xFF.
constexpr std::u32string_view upper_half =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// The index in the table is the byte less 0x80, both ways, so a glyph lost or added would shift
// those after it.
static_assert(upper_half.size() == 128);
}  // namespace

char32_t glyph_of(std::uint8_t byte) { return byte < 0x80 ? byte : upper_half[byte - 0x80]; }

std::optional<std::uint8_t> byte_of(char32_t glyph)
{
    if (glyph < 0x80)
        return static_cast<std::uint8_t>(glyph);
    // The place in the table gives the byte: 'Ç' at 0 is 0x80, 'ü' at 1 is 0x81. A character
    // outside the code page has none.
    std::size_t at = upper_half.find(glyph);
    if (at == std::u32string_view::npos)
        return std::nullopt;
    return static_cast<std::uint8_t>(0x80 + at);
}

std::string glyphs(std::string_view cp437)
{
    std::u32string out;
    for (unsigned char c : cp437)
        out += glyph_of(c);
    return utf8(out);
}

Picture::RowPen Picture::add_row(char letter, int width)
{
    chars.push_back(std::string(static_cast<std::size_t>(width), ' '));
    colors.push_back(std::string(static_cast<std::size_t>(width), letter));
    // With top at 1 the first row added gets screen row 1. The pen keeps a reference to the
    // picture and a row number, so it stays good when more rows are added but must not outlive the
    // picture.
    return RowPen(*this, top + static_cast<int>(chars.size()) - 1);
}

Picture::RowPen& Picture::RowPen::put(int column, std::string_view text, char letter)
{
    const int index = row_ - picture_.top;
    if (index < 0 || index >= static_cast<int>(picture_.chars.size())) {
        ADD_FAILURE() << "row " << row_ << " is not in the picture";
        return *this;
    }
    std::string& row_chars = picture_.chars[static_cast<std::size_t>(index)];
    std::string& row_colors = picture_.colors[static_cast<std::size_t>(index)];
    // A character may take several bytes, so columns are counted in decoded cells. The colour row
    // has one byte a cell and is changed in place.
    std::u32string cells = utf32(row_chars);
    std::u32string piece = utf32(text);
    const std::size_t at = static_cast<std::size_t>(column - picture_.left);
    // The left edge is tested first, because `at` wraps to a huge number for a column before it. A
    // piece that does not fit is refused whole.
    if (column < picture_.left || at + piece.size() > cells.size()) {
        ADD_FAILURE() << "a piece put at column " << column << " runs off the picture: " << text;
        return *this;
    }
    cells.replace(at, piece.size(), piece);
    row_colors.replace(at, piece.size(), piece.size(), letter);
    row_chars = utf8(cells);
    return *this;
}

void Picture::clip(int columns, int rows)
{
    // Counted from where the picture starts: top 3 clipped to 25 rows keeps 23. A picture wholly
    // below the limit keeps none.
    const int keep_rows = std::max(0, rows - top + 1);
    if (static_cast<int>(chars.size()) > keep_rows) {
        chars.resize(static_cast<std::size_t>(keep_rows));
        colors.resize(static_cast<std::size_t>(keep_rows));
    }
    const std::size_t width = static_cast<std::size_t>(std::max(0, columns - left + 1));
    for (std::size_t r = 0; r < chars.size(); ++r) {
        std::u32string cells = utf32(chars[r]);
        if (cells.size() > width) {
            cells.resize(width);
            chars[r] = utf8(cells);
            colors[r].resize(width);
        }
    }
}

Picture Picture::over_screen(int columns, int rows)
{
    Picture picture;
    for (int r = 0; r < rows; ++r) {
        // '·' is two bytes in UTF-8, so the row is built by repeating a string and not by filling
        // with one char.
        picture.chars.push_back(rep("·", columns));
        picture.colors.push_back(std::string(static_cast<std::size_t>(columns), '.'));
    }
    return picture;
}

char Picture::letter_for(const CellColours& colours)
{
    // Colours already in the legend, set by hand or by an earlier draw, keep their letter; equal
    // colours found under two letters give the lower one, as the map is sorted.
    for (const auto& [letter, named] : legend)
        if (named == colours)
            return letter;
    // '.' is left out, since in a colour row it leaves the cell's colours open.
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (char letter : letters)
        if (!legend.count(letter)) {
            legend.emplace(letter, colours);
            return letter;
        }
    ADD_FAILURE() << "the picture has more colours than letters";
    return '.';
}

void Picture::draw(int column, int row, std::u32string_view cells, const CellColours& colours)
{
    // The parameter `row` hides the method of that name, hence `this->`.
    this->row(row).put(column, utf8(cells), letter_for(colours));
}

void Picture::text(int column, int row, std::string_view cp437, std::uint8_t attr)
{
    if (cp437.find('\xFA') != std::string_view::npos)
        ADD_FAILURE() << "0xFA has no character in a picture: '·' stands for any";
    draw(column, row, utf32(glyphs(cp437)), CellColours(attr));
}

void Picture::fill(int x1, int y1, int x2, int y2, std::uint8_t ch, std::uint8_t attr)
{
    // Both ends count: x1 5 to x2 9 is five cells. A reversed range gives an empty run or no rows.
    for (int row = y1; row <= y2; ++row)
        text(x1, row, std::string(static_cast<std::size_t>(std::max(0, x2 - x1 + 1)), static_cast<char>(ch)), attr);
}

void Picture::frame(int x1, int y1, int x2, int y2, int lines, std::uint8_t attr)
{
    const bool single = lines == 1;
    const char h = single ? '\xC4' : '\xCD', v = single ? '\xB3' : '\xBA';
    // The order matters, as each step draws over the one before: blanks over the whole rectangle,
    // then the edges, then the corners over the edges' ends.
    fill(x1, y1, x2, y2, ' ', attr);
    fill(x1, y1, x2, y1, h, attr);
    fill(x1, y2, x2, y2, h, attr);
    fill(x1, y1, x1, y2, v, attr);
    fill(x2, y1, x2, y2, v, attr);
    text(x1, y1, single ? "\xDA" : "\xC9", attr);
    text(x2, y1, single ? "\xBF" : "\xBB", attr);
    text(x1, y2, single ? "\xC0" : "\xC8", attr);
    text(x2, y2, single ? "\xD9" : "\xBC", attr);
}

}  // namespace zelk::test
