/*
 * Turns a character's plain key value into its Alt value by way of the scan code.
 */
#include "window/bios_keys.h"

#include "window/key_values.h"

namespace zelk {

std::uint16_t alt_value_for_char(unsigned char c)
{
    int scan = key_value_for_char(c) >> 8;
    // Scan 0x02 becomes 0x78, and 0x0D becomes 0x83.
    if (scan >= 0x02 && scan <= 0x0D)
        return static_cast<std::uint16_t>((scan + 0x76) << 8);
    return static_cast<std::uint16_t>(scan << 8);
}

}  // namespace zelk
