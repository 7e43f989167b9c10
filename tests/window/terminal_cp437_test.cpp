// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zelk {
namespace {

// Checks the mapping between code page 437 bytes, code points and UTF-8 in both directions. A
// table of bytes with their written-out glyphs anchors the mapping, and a sweep over the bytes
// then holds cp437_code_point, cp437_from_code_point, cp437_glyph and utf8_encode against one
// another. The sweep alone would only prove that the functions agree, so the table has to stay
// independent of them. The tests share no changing state and may run in any order.
struct Glyph {
    std::uint8_t byte;
    const char* utf8;
};

// Written out from the code page's chart.
const Glyph glyphs[] = {
    {0x00, " "},  {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x04, "♦"}, {0x05, "♣"}, {0x06, "♠"},
    {0x07, "•"},  {0x08, "◘"}, {0x09, "○"}, {0x0A, "◙"}, {0x0B, "♂"}, {0x0C, "♀"}, {0x0D, "♪"},
    {0x0E, "♫"},  {0x0F, "☼"}, {0x10, "►"}, {0x11, "◄"}, {0x12, "↕"}, {0x13, "‼"}, {0x14, "¶"},
    {0x15, "§"},  {0x16, "▬"}, {0x17, "↨"}, {0x18, "↑"}, {0x19, "↓"}, {0x1A, "→"}, {0x1B, "←"},
    {0x1C, "∟"},  {0x1D, "↔"}, {0x1E, "▲"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"},
    {0x7F, "⌂"},  {0x80, "Ç"}, {0x81, "ü"}, {0x82, "é"}, {0x9B, "¢"}, {0x9E, "₧"}, {0x9F, "ƒ"},
    {0xA8, "¿"},  {0xA9, "⌐"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xB3, "│"}, {0xBA, "║"},
    {0xBB, "╗"},  {0xBC, "╝"}, {0xC4, "─"}, {0xC8, "╚"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDA, "┌"},
    {0xD9, "┘"},  {0xDB, "█"}, {0xDC, "▄"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xE6, "µ"},
    {0xEA, "Ω"},  {0xEC, "∞"}, {0xF0, "≡"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFB, "√"}, {0xFC, "ⁿ"},
    {0xFD, "²"},  {0xFE, "■"}, {0xFF, "\u00a0"},
};

TEST(Cp437, GlyphsFromTheChart)
{
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(static_cast<int>(g.byte));
        EXPECT_EQ(cp437_glyph(g.byte), g.utf8);
    }
}

TEST(Cp437, EveryByteHasOneGlyphAndComesBackFromIt)
{
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows a blank just as 0x20 does: its code point would be a
    // duplicate in `seen`, and the way back gives 0x20.
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437_code_point(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
        EXPECT_GE(cp, 0x20u) << "byte " << b << " would reach the terminal as a control";
        EXPECT_NE(cp, 0x7Fu);
        EXPECT_EQ(cp437_from_code_point(cp), b);
        EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(b)), utf8_encode(cp));
    }
}

TEST(Cp437, ReverseLookupOfWhatTheCodePageLacks)
{
    EXPECT_EQ(cp437_from_code_point(U'€'), -1);
    // The newline has no byte although 0x0A exists, since that byte stands for ◙.
    EXPECT_EQ(cp437_from_code_point(U'\n'), -1);
    EXPECT_EQ(cp437_from_code_point(0x1F600), -1);
    EXPECT_EQ(cp437_from_code_point(U' '), 0x20);
    EXPECT_EQ(cp437_from_code_point(U'é'), 0x82);
}

TEST(Cp437, Utf8Encoding)
{
    EXPECT_EQ(utf8_encode(U'A'), "A");
    EXPECT_EQ(utf8_encode(0xE9), "\xc3\xa9");
    EXPECT_EQ(utf8_encode(0x2591), "\xe2\x96\x91");
    EXPECT_EQ(utf8_encode(0x1F600), "\xf0\x9f\x98\x80");
    // Surrogates and values past 0x10FFFF have no UTF-8 form, so the result is empty.
    EXPECT_EQ(utf8_encode(0xD800), "");
    EXPECT_EQ(utf8_encode(0x110000), "");
}

}  // namespace
}  // namespace zelk
