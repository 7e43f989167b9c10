// The colour editor: steps the ten colour slots of the ANSI bulletins with
// F1 to F10 over a miniature of such a bulletin drawn in those colours.
#pragma once

namespace zelk {

// Runs until Esc; every change is made in config() at once.
void edit_colors();

}  // namespace zelk
