// The BIOS values of the PC's special keys, each with its four forms: plain,
// with Shift, with Ctrl and with Alt. Every way keys arrive (a terminal's
// bytes, a Windows console's key events) gives the same values.
#pragma once
#include <cstdint>

namespace zelk {

struct BiosKey {
    std::uint16_t plain, shift, ctrl, alt;
};

// The BIOS has one value per key press and gives Alt precedence over Ctrl
// over Shift.
enum class KeyModifier { plain, shift, ctrl, alt };

constexpr std::uint16_t bios_value(const BiosKey& key, KeyModifier mod)
{
    switch (mod) {
    case KeyModifier::shift:
        return key.shift;
    case KeyModifier::ctrl:
        return key.ctrl;
    case KeyModifier::alt:
        return key.alt;
    default:
        return key.plain;
    }
}

namespace bios {

constexpr BiosKey function_key(int n)  // F1..F10
{
    auto at = [n](int base) { return static_cast<std::uint16_t>((base + n - 1) << 8); };
    return {at(0x3B), at(0x54), at(0x5E), at(0x68)};
}

inline constexpr BiosKey f11{0x8500, 0x8700, 0x8900, 0x8B00};
inline constexpr BiosKey f12{0x8600, 0x8800, 0x8A00, 0x8C00};

// Shift leaves the grey keys as they are, as the BIOS does.
inline constexpr BiosKey up{0x4800, 0x4800, 0x8D00, 0x9800};
inline constexpr BiosKey down{0x5000, 0x5000, 0x9100, 0xA000};
inline constexpr BiosKey right{0x4D00, 0x4D00, 0x7400, 0x9D00};
inline constexpr BiosKey left{0x4B00, 0x4B00, 0x7300, 0x9B00};
inline constexpr BiosKey home{0x4700, 0x4700, 0x7700, 0x9700};
inline constexpr BiosKey end{0x4F00, 0x4F00, 0x7500, 0x9F00};
inline constexpr BiosKey page_up{0x4900, 0x4900, 0x8400, 0x9900};
inline constexpr BiosKey page_down{0x5100, 0x5100, 0x7600, 0xA100};
inline constexpr BiosKey insert{0x5200, 0x5200, 0x9200, 0xA200};
inline constexpr BiosKey del{0x5300, 0x5300, 0x9300, 0xA300};

// The keypad with Num Lock on: digits 0-9, then . + - * /.
inline constexpr std::uint16_t keypad_digits[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                                    0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
inline constexpr std::uint16_t keypad_point = 0x532E;
inline constexpr std::uint16_t keypad_plus = 0x4E2B;
inline constexpr std::uint16_t keypad_minus = 0x4A2D;
inline constexpr std::uint16_t keypad_star = 0x372A;
inline constexpr std::uint16_t keypad_slash = 0x352F;

inline constexpr std::uint16_t shift_tab = 0x0F00;
inline constexpr std::uint16_t alt_tab = 0xA500;
inline constexpr std::uint16_t alt_backspace = 0x0E00;
inline constexpr std::uint16_t alt_enter = 0x1C00;
inline constexpr std::uint16_t ctrl_2 = 0x0300;  // Ctrl-@

}  // namespace bios

// The BIOS value of Alt with the key that types `c` (letters in either case,
// the digit row 0x7800..0x8300, the rest by its scan code; 0 when no key of
// the US keyboard types it).
std::uint16_t alt_value_for_char(unsigned char c);

}  // namespace zelk
