// The run after every call.
#pragma once

namespace zelk {

// Counts the call and rewrites the bulletins; ends the program.
[[noreturn]] void run_daily();

// Tests: called at each numbered step of the change of day, to end the
// process there as a kill would; nullptr for none.
void set_day_turn_fault_for_testing(void (*fault)(int step));

}  // namespace zelk
