// The DOS device names that every folder seems to hold on Windows: CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case and with any
// extension ("nul.txt" is NUL too).
#pragma once
#include <string_view>

namespace zelk::host {

// Whether the last name of `path` is a device; such a name is never opened
// (opening COM1 would wait on a serial line).
bool is_device_name(std::string_view path);

}  // namespace zelk::host
