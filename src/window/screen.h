// The screen memory: the one picture of the 80x25 PC text screen.
// Everything draws into these cells; the terminal presenter only reads them.
#pragma once
#include <cstdint>

namespace zelk {

constexpr int screen_width = 80;
constexpr int screen_height = 25;

// One character cell: a code page 437 byte and an attribute byte
// (text colour bits 0-3, background bits 4-6, blink bit 7).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenMemory {
    Cell cells[screen_height][screen_width];
};

ScreenMemory& screen();

// 1-based column and row, as the console counts them; no bounds check.
inline Cell& screen_cell(int column, int row) { return screen().cells[row - 1][column - 1]; }

}  // namespace zelk
