// The name of the machine a run is on, as the board's day records it: nodes
// of one board may run on several machines, whose clocks need not agree.
#pragma once
#include <string>
#include <string_view>

namespace zelk {

// The host name, cut to what a line of ZELK.DAY may hold (letters, digits,
// '.', '-', '_'; at most 64 characters); empty when the system has none.
std::string machine_name();

}  // namespace zelk
