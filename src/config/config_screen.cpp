#include "config/config_screen.h"

#include "window/program_exit.h"

namespace zelk {

// Stand-in until the menu lands: leaves as an abandoned screen would.
void config_screen() { end_program(0); }

}  // namespace zelk
