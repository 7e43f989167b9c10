// The screen memory as a Windows console draws it: each cell's code page 437
// byte as its Unicode glyph and its attribute byte as it is (the console's
// colour bits are the PC's; bit 7, blink on the PC, is the console's bright
// background). Free of the system's headers, so tested on every build.
#pragma once
#include <cstdint>
#include <optional>

#include "window/rect.h"
#include "window/screen.h"

namespace zelk {

struct ConsoleCell {
    char16_t glyph;
    std::uint16_t attributes;
};

ConsoleCell console_cell(Cell cell);

// The smallest rectangle (absolute, 1-based, inclusive) that holds every
// cell where `shown` and `wanted` differ; nothing when they are alike.
std::optional<Rect> changed_area(const ScreenMemory& shown, const ScreenMemory& wanted);

// The cursor as the BIOS draws it: scan lines 6 to 7 of the 8 of a colour
// text cell.
inline constexpr int cursor_cell_lines = 8;
inline constexpr int normal_cursor_first_line = 6;
inline constexpr int normal_cursor_last_line = 7;

// The part of the cell the cursor fills, in percent (1-100), as the console
// takes the cursor's size.
int cursor_size_percent(int first_line, int last_line);

}  // namespace zelk
