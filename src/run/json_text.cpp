#include "run/json_text.h"

#include <cstddef>
#include <cstdio>

namespace zelk {
namespace {

void append_escape(std::string& out, unsigned code)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character `text` begins with (its
// first byte at least 0x80), or 0: no overlong forms, no surrogates, nothing
// past U+10FFFF, as a strict decoder refuses them.
std::size_t utf8_character(std::string_view text)
{
    auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0)
            low = 0xA0;
        else if (first == 0xED)
            high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(at(i)))
            return 0;
    return length;
}

}  // namespace

void append_json_text(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            append_escape(out, byte);
            ++i;
        } else if (byte < 0x80) {
            out += c;
            ++i;
        } else if (std::size_t length = utf8_character(text.substr(i)); length == 0) {
            append_escape(out, byte);  // not UTF-8: the byte read as Latin-1
            ++i;
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            append_escape(out, static_cast<unsigned char>(text[i + 1]));  // U+0080..U+009F, controls too
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out += '"';
}

}  // namespace zelk
