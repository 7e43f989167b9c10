// The settings a sysop or a test rig gives the program in the environment
// (ZELK_NOW, ZELK_LOCK_WAIT, ZELK_KEEP_DAYS, ZELK_DRIVE_X), checked as a run starts: a value
// that cannot be read would otherwise be dropped without a word, and the run
// would go on with the real clock, the usual wait or an unmapped drive.
#pragma once

namespace zelk {

// Holds one diagnostic line for each setting that cannot be read, naming the
// variable and the form it takes; true when all of them can be read. An
// empty value counts as not set.
bool check_environment_settings();

// ZELK_KEEP_DAYS: how many days before today the kept days go back (the
// days' logs kept in the data folder); 31 when it is not set, 0 for none
// beyond what yesterday's bulletins need.
inline constexpr int default_kept_days = 31;
inline constexpr int most_kept_days = 36600;
int kept_days_setting();

}  // namespace zelk
