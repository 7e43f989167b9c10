// The run after every call.
#pragma once

namespace zelk {

// Counts the call and rewrites the bulletins; ends the program.
[[noreturn]] void run_daily();

}  // namespace zelk
