// The configuration menu's picture: the frame, the labels and the values.
#pragma once

namespace zelk {

// The frame, title, footer and labels, drawn once on entry. Leaves the
// console window on the label area (screen columns 12 to 72, rows 3 to 23).
void draw_config_menu();

// Every value of config() at its place, in yellow on blue, each at a fixed
// width so that a shorter value covers a longer one.
void show_config_values();

}  // namespace zelk
