#include "support/picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelk::test {
namespace detail {

namespace {
// The length of the UTF-8 sequence that starts with `byte`.
std::size_t sequence_length(unsigned char byte)
{
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}
}  // namespace

char32_t decode_at(std::string_view text, std::size_t& i)
{
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t n = sequence_length(byte);
    if (i + n > text.size()) {
        ++i;
        return U'\uFFFD';
    }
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

Picture::RowPen Picture::add_row(char letter, int width)
{
    chars.push_back(std::string(static_cast<std::size_t>(width), ' '));
    colors.push_back(std::string(static_cast<std::size_t>(width), letter));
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
    std::u32string cells = utf32(row_chars);
    std::u32string piece = utf32(text);
    const std::size_t at = static_cast<std::size_t>(column - picture_.left);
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

}  // namespace zelk::test
