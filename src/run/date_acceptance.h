// zelk --accept-date: the sysop's word that this machine's clock is right
// after a clock that ran ahead put the board on a later day. Runs never
// turn the board's day back on their own; this is how it is done once, on
// purpose. Plain lines on standard output, no screen.
#pragma once
#include <string>

#include "dos/dos_path.h"

namespace zelk {

// Ends the program: 0 when the board's day is today (made so, or already
// not after today), 1 when the board's files could not be changed, 2 for
// another argument, 3 when GTPATH or GT.CNF is missing.
[[noreturn]] void accept_board_date(int count, char** options, const HostPath& program_file);

}  // namespace zelk
