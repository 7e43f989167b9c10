#include "run/daily_run.h"

#include "window/program_exit.h"

namespace zelk {

// Stand-in until the daily run lands.
void run_daily() { end_program(0); }

}  // namespace zelk
