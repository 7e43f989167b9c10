// A Windows console's key event (what ReadConsoleInputW gives) to the BIOS
// key value the PC keyboard gave for the same key. Kept free of the system's
// headers, so that it is the same code, and tested the same way, everywhere;
// the numbers are the console's own.
#pragma once
#include <cstdint>
#include <optional>

namespace zelk {

// The console's control key state bits.
namespace key_state {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t num_lock = 0x0020;
inline constexpr std::uint32_t scroll_lock = 0x0040;
inline constexpr std::uint32_t caps_lock = 0x0080;
inline constexpr std::uint32_t enhanced = 0x0100;  // a grey key, or the keypad's Enter and /
}  // namespace key_state

// The virtual-key codes the translation looks at.
namespace virtual_key {
inline constexpr std::uint16_t back = 0x08, tab = 0x09, enter = 0x0D, shift = 0x10, control = 0x11, menu = 0x12,
                               pause = 0x13, caps_lock = 0x14, escape = 0x1B, space = 0x20, page_up = 0x21,
                               page_down = 0x22, end = 0x23, home = 0x24, left = 0x25, up = 0x26, right = 0x27,
                               down = 0x28, insert = 0x2D, del = 0x2E, digit_0 = 0x30, letter_a = 0x41,
                               letter_z = 0x5A, left_win = 0x5B, apps = 0x5D, numpad_0 = 0x60, multiply = 0x6A,
                               add = 0x6B, subtract = 0x6D, decimal = 0x6E, divide = 0x6F, f1 = 0x70, f12 = 0x7B,
                               num_lock = 0x90, scroll_lock = 0x91, oem_minus = 0xBD;
}  // namespace virtual_key

struct ConsoleKeyEvent {
    bool key_down = true;
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;
    char16_t unicode_char = 0;  // one UTF-16 unit, 0 when the key types none
    std::uint32_t control_state = 0;
};

// The key value of one press, or nothing: a modifier alone, a release, a key
// the PC did not have, a character code page 437 cannot show. A release of
// Alt that carries a character is a character typed on the keypad with Alt
// held, and gives that character.
std::optional<std::uint16_t> bios_key_for_event(const ConsoleKeyEvent& event);

}  // namespace zelk
