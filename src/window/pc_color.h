// The colours of the PC text screen, as the attribute byte holds them: a
// text colour in bits 0-3 (the blink bit 7 on top), a background in bits 4-6.
#pragma once

namespace zelk {

// Any number may be carried (a colour read from a stored record is used as
// it stands); keep means "what the cell has" where a caller allows it.
enum class Color : int {
    keep = -1,
    black = 0,
    blue = 1,
    green = 2,
    cyan = 3,
    red = 4,
    magenta = 5,
    brown = 6,
    light_grey = 7,
    dark_grey = 8,
    light_blue = 9,
    light_green = 10,
    light_cyan = 11,
    light_red = 12,
    light_magenta = 13,
    yellow = 14,
    white = 15,
};

// Backgrounds are the first eight colours; only the low three bits of a
// larger number count.
enum class Background : int {
    keep = -1,
    black = 0,
    blue = 1,
    green = 2,
    cyan = 3,
    red = 4,
    magenta = 5,
    brown = 6,
    light_grey = 7,
};

constexpr int number_of(Color color) { return static_cast<int>(color); }
constexpr int number_of(Background background) { return static_cast<int>(background); }

// The text colour with the blink bit added to it.
constexpr Color blinking(Color color) { return static_cast<Color>(number_of(color) + 128); }

}  // namespace zelk
