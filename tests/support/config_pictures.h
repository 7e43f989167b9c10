// The configuration screen's pictures as a sysop sees them in a terminal
// or a console, written out from its layout: the menu with the values of a
// copy, and the colour editor's preview in the colours of its ten slots.
#pragma once
#include <string>
#include <vector>

#include "support/picture.h"

namespace zelk::test {

std::string padded(const std::string& text, int width);

struct MenuValues {
    std::string bbs_name = "Unknown BBS";
    std::string yesterday_ascii = "NONE", yesterday_ansi = "NONE", today_ascii = "NONE", today_ansi = "NONE";
    std::string min_access = "z";
    std::string excluded = "NONE";
    std::string totals = "YES", clear_screen = "YES";
    std::string bits = "8";
    std::string version = "14.00 - 18.00";
};

// The background screen in cyan with its yellow border, the blue box of
// columns 10-72, rows 2-23 with its black shadow, the labels, the values and
// the footer.
Picture menu_picture(const MenuValues& v);

// The ten colour slots, slot 0 first.
using Slots = std::vector<int>;
extern const Slots default_slots;

// The colour editor over the menu: its black frame on rows 4-21, the preview
// inside it in the colours of the slots, and the cyan label bar on rows
// 22-23 (screen rows 4 to 23).
Picture colour_editor_picture(const Slots& s);

// The closing screen of both ways out: all black, the line on the second
// row in yellow (all of it ASCII).
Picture closing_picture();

}  // namespace zelk::test
