// How a frame is drawn: its border and its shadow.
#pragma once

#include "window/pc_color.h"

namespace zelk {

// Border kinds. Any other number draws blanks, as blank does; none draws
// blanks too, but leaves a framed screen's text the whole rectangle rather
// than its inside.
enum class Frame : int {
    none = -1,
    blank = 0,
    single_line = 1,
    double_line = 2,
};

constexpr int number_of(Frame frame) { return static_cast<int>(frame); }

// The shadow of a saved-screen text window.
enum class Shadow : int {
    none = 0,
    see_through = 1,  // the screen's characters stay, in light grey on black
    black = 2,        // full blocks in black
    dark_grey = 3,    // full blocks in dark grey
};

constexpr int number_of(Shadow shadow) { return static_cast<int>(shadow); }

// The solid shadow of a framed screen: full blocks in a text colour, over
// the frame's background; or none.
struct SolidShadow {
    int color;  // -1 for none
};
constexpr SolidShadow no_shadow{-1};
constexpr SolidShadow shadow_in(Color color) { return {number_of(color)}; }

}  // namespace zelk
