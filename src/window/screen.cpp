/*
 * Keeps the cells in one function-local static, built at the first screen() call.
 */
#include "window/screen.h"

namespace zelk {

ScreenMemory& screen()
{
    static ScreenMemory memory;
    return memory;
}

void screen_clear_all()
{
    for (auto& row : screen().cells)
        for (auto& cell : row)
            cell = Cell{};
}

}  // namespace zelk
