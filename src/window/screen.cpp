/*
 * Holds the program's single screen memory, built on first use.
 */
#include "window/screen.h"

namespace zelk {

ScreenMemory& screen()
{
    static ScreenMemory memory;
    return memory;
}

}  // namespace zelk
