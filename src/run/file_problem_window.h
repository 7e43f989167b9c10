// The red window that tells the operator which file the run cannot use.
#pragma once

#include <string>

#include "dos/dos_path.h"
#include "window/pc_color.h"

namespace zelk {

struct TextWindow;

// Blanks and recolours `window` white on red, writes `headline` centred on
// its first inside row in `headline_color` and `path` centred two rows
// below in yellow, and shows it. What the window held before is gone.
void show_file_problem(TextWindow& window, Color headline_color, const char* headline, const DosPath& path);

}  // namespace zelk
