// The run after every call.
#pragma once

namespace zelk {

// Counts the call and rewrites the bulletins; ends the program.
[[noreturn]] void run_daily();

// Tests: called at each numbered step of the change of day, to end the
// process there as a kill would; nullptr for none.
void set_day_turn_fault_for_testing(void (*fault)(int step));

// Tests: called once the call is counted, before today's bulletins read the
// log (another node may take the log there); nullptr for none.
void set_call_counted_hook_for_testing(void (*hook)());

}  // namespace zelk
