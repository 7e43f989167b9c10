// The change of day: the board's day in ZELK.DAY, turned as a journal that
// a run killed at any step leaves for the next run to finish.
#pragma once
#include <cstdint>

namespace zelk {

struct TextWindow;

// Whether this run turns the board's day (its date is not `today`) or
// finishes a turn a killed run left. When it does neither, a copy of the
// program that is behind the board's day is given that day here.
bool day_turn_needed(int today);

// Turns the board's day to `day_stamp` (today's local midnight) under the
// lock on ZELK.DAY, writing yesterday's bulletins; a board file it cannot
// use is told in `status`, which is shown, and ends the program.
void turn_the_day(TextWindow& status, std::int32_t day_stamp, int today);

// Tests: called at each numbered step of the change of day, to end the
// process there as a kill would; nullptr for none.
void set_day_turn_fault_for_testing(void (*fault)(int step));

}  // namespace zelk
