// The screen and the console put in a known state before a test draws,
// through the calls the program itself uses.
#pragma once
#include <cstdint>

#include "window/console.h"
#include "window/pc_color.h"
#include "window/screen.h"

namespace zelk::test {

// Every cell a blank in light grey on black, as a freshly started program
// finds the screen memory.
inline void screen_clear_all()
{
    for (auto& row : screen().cells)
        for (auto& cell : row)
            cell = Cell{};
}

// The console's current attribute, set whole: the text colour takes bits
// 0-3 and the blink bit, the background bits 4-6.
inline void set_console_attr(std::uint8_t attr)
{
    console_text_color(Color{attr & 0x8F});
    console_text_background(Background{(attr >> 4) & 0x07});
}

}  // namespace zelk::test
