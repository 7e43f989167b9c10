// The BIOS key value of a character typed on a US PC keyboard: the key's scan
// code in the high byte, the character in the low byte ('a' 0x1E61, '1' 0x0231).
#pragma once
#include <cstdint>

namespace zelk {

std::uint16_t key_value_for_char(unsigned char c);

}  // namespace zelk
