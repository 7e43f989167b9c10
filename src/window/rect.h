// A rectangle of the screen: 1-based columns and rows, edges included.
#pragma once

namespace zelk {

struct Rect {
    int left, top, right, bottom;
};

}  // namespace zelk
