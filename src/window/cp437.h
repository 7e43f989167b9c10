// Code page 437, the character set of the PC text screen, and its Unicode
// glyphs: what a terminal must draw for each screen byte, and which screen
// byte a typed or stored Unicode character stands for.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

// The glyph of a screen byte as UTF-8. The control range shows the PC's
// pictographs (0x01 smiling face ... 0x1F down triangle, 0x7F house); 0x00
// shows as a blank.
std::string_view cp437_glyph(std::uint8_t byte);

// The Unicode code point of the same glyph.
char32_t cp437_code_point(std::uint8_t byte);

// The screen byte whose glyph is `code_point`, or -1 when code page 437 has
// no such character. U+0020 gives 0x20 (never the blank shown for 0x00).
int cp437_from_code_point(char32_t code_point);

// `code_point` as UTF-8 (nothing for values beyond U+10FFFF or surrogates).
std::string utf8_encode(char32_t code_point);

}  // namespace zelk
