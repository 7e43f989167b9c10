// The line input of the configuration prompts.
#pragma once
#include <string>

namespace zelk {

// Reads one line at the cursor, echoing in the current colours, until Enter.
// Holds at most limit - 1 characters; more are dropped without a sound.
// Backspace and Left erase the last one; other extended keys are ignored;
// every other character, Esc and Tab too, is taken as typed.
std::string read_line(int limit);

}  // namespace zelk
