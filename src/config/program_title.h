// The program's name and version as its screens show them.
#pragma once

namespace zelk {

inline constexpr const char* program_title_text = "ZELK 1.70";

}  // namespace zelk
