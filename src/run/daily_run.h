// The run after every call.
#pragma once

namespace zelk {

// Counts the call and rewrites the bulletins; ends the program.
[[noreturn]] void run_daily();

// Tests: called once the call is counted, before today's bulletins read the
// log (another node may take the log there); nullptr for none.
void set_call_counted_hook_for_testing(void (*hook)());

}  // namespace zelk
