#include "window/console_key_events.h"

#include "window/bios_keys.h"
#include "window/cp437.h"
#include "window/key_values.h"
#include "window/keyboard.h"

namespace zelk {
namespace {

bool held(const ConsoleKeyEvent& e, std::uint32_t bits) { return (e.control_state & bits) != 0; }
bool alt_held(const ConsoleKeyEvent& e) { return held(e, key_state::left_alt | key_state::right_alt); }
bool ctrl_held(const ConsoleKeyEvent& e) { return held(e, key_state::left_ctrl | key_state::right_ctrl); }

KeyModifier modifier_of(const ConsoleKeyEvent& e)
{
    if (alt_held(e))
        return KeyModifier::alt;
    if (ctrl_held(e))
        return KeyModifier::ctrl;
    if (held(e, key_state::shift))
        return KeyModifier::shift;
    return KeyModifier::plain;
}

// AltGr on the keyboards that have it is reported as right Alt with left
// Ctrl; what it types is a character, not an Alt key.
bool is_alt_gr_character(const ConsoleKeyEvent& e)
{
    return held(e, key_state::right_alt) && held(e, key_state::left_ctrl) && e.unicode_char >= 0x20;
}

bool is_modifier_alone(std::uint16_t vk)
{
    using namespace virtual_key;
    return vk == shift || vk == control || vk == menu || vk == caps_lock || vk == num_lock || vk == scroll_lock ||
           vk == pause || vk == left_win || vk == left_win + 1 || vk == apps || (vk >= 0xA0 && vk <= 0xA5);
}

// The grey keys and the function keys, by their virtual key.
const BiosKey* special_key(std::uint16_t vk)
{
    using namespace virtual_key;
    static const BiosKey function_keys[12] = {
        bios::function_key(1), bios::function_key(2), bios::function_key(3), bios::function_key(4),
        bios::function_key(5), bios::function_key(6), bios::function_key(7), bios::function_key(8),
        bios::function_key(9), bios::function_key(10), bios::f11, bios::f12,
    };
    if (vk >= f1 && vk <= f12)
        return &function_keys[vk - f1];
    switch (vk) {
    case up:
        return &bios::up;
    case down:
        return &bios::down;
    case left:
        return &bios::left;
    case right:
        return &bios::right;
    case home:
        return &bios::home;
    case end:
        return &bios::end;
    case page_up:
        return &bios::page_up;
    case page_down:
        return &bios::page_down;
    case insert:
        return &bios::insert;
    case del:
        return &bios::del;
    default:
        return nullptr;
    }
}

// Keys whose four forms are fixed, whatever character the console reports.
std::optional<std::uint16_t> editing_key(const ConsoleKeyEvent& e)
{
    using namespace virtual_key;
    KeyModifier mod = modifier_of(e);
    switch (e.virtual_key) {
    case enter:
        return bios_value({key::enter, key::enter, 0x1C0A, bios::alt_enter}, mod);
    case escape:
        return bios_value({key::esc, key::esc, key::esc, 0x0100}, mod);
    case tab:
        return bios_value({0x0F09, bios::shift_tab, 0x9400, bios::alt_tab}, mod);
    case back:
        return bios_value({key::backspace, key::backspace, 0x0E7F, bios::alt_backspace}, mod);
    case space:
        return key_value_for_char(' ');
    default:
        return std::nullopt;
    }
}

// The keypad's digits and signs as typed with Num Lock on (the console
// names them by their own virtual keys then); with Alt held a digit is part
// of a character typed by its number, which comes on Alt's release.
std::optional<std::uint16_t> keypad_key(const ConsoleKeyEvent& e)
{
    using namespace virtual_key;
    std::uint16_t vk = e.virtual_key;
    if (vk >= numpad_0 && vk <= numpad_0 + 9) {
        if (alt_held(e))
            return std::nullopt;
        return bios::keypad_digits[vk - numpad_0];
    }
    switch (vk) {
    case decimal:
        return bios::keypad_point;
    case add:
        return bios::keypad_plus;
    case subtract:
        return bios::keypad_minus;
    case multiply:
        return bios::keypad_star;
    case divide:
        return bios::keypad_slash;
    default:
        return std::nullopt;
    }
}

// Ctrl with a key that makes a control character: the letters by their key
// (the console's character for them differs between versions), the rest by
// what the PC made of them.
std::optional<std::uint16_t> ctrl_key(const ConsoleKeyEvent& e)
{
    using namespace virtual_key;
    std::uint16_t vk = e.virtual_key;
    if (vk >= letter_a && vk <= letter_z) {
        auto letter = static_cast<unsigned char>('a' + (vk - letter_a));
        return static_cast<std::uint16_t>((key_value_for_char(letter) & 0xFF00) | (vk - letter_a + 1));
    }
    if (vk == digit_0 + 2)
        return bios::ctrl_2;
    if (vk == digit_0 + 6)
        return 0x071E;
    if (vk == oem_minus)
        return 0x0C1F;
    switch (e.unicode_char) {
    case 0x1B:
        return 0x1A1B;  // Ctrl-[
    case 0x1C:
        return 0x2B1C;  // Ctrl-backslash
    case 0x1D:
        return 0x1B1D;  // Ctrl-]
    default:
        return std::nullopt;  // Ctrl with a digit or a sign gave the PC nothing
    }
}

std::optional<std::uint16_t> alt_key(const ConsoleKeyEvent& e)
{
    using namespace virtual_key;
    std::uint16_t vk = e.virtual_key;
    if (vk >= letter_a && vk <= letter_z)
        return alt_value_for_char(static_cast<unsigned char>('a' + (vk - letter_a)));
    if (vk >= digit_0 && vk <= digit_0 + 9)
        return alt_value_for_char(static_cast<unsigned char>('0' + (vk - digit_0)));
    if (e.unicode_char > 0x20 && e.unicode_char < 0x7F)
        if (std::uint16_t value = alt_value_for_char(static_cast<unsigned char>(e.unicode_char)))
            return value;
    return std::nullopt;
}

// A typed character: ASCII with the scan code of its US key, the rest as its
// code page 437 byte with no scan code, as the terminal's UTF-8 is read.
std::optional<std::uint16_t> character_key(char16_t ch)
{
    if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF))
        return std::nullopt;
    if (ch < 0x80)
        return key_value_for_char(static_cast<unsigned char>(ch));
    int byte = cp437_from_code_point(ch);
    if (byte < 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(byte);
}

}  // namespace

std::optional<std::uint16_t> bios_key_for_event(const ConsoleKeyEvent& e)
{
    if (!e.key_down)
        return e.virtual_key == virtual_key::menu ? character_key(e.unicode_char) : std::nullopt;
    if (is_modifier_alone(e.virtual_key))
        return std::nullopt;
    if (const BiosKey* key = special_key(e.virtual_key)) {
        // The keypad's own arrows and editing keys (no enhanced bit) and the
        // grey ones give the same values, as the BIOS's first services did.
        return bios_value(*key, modifier_of(e));
    }
    if (auto value = editing_key(e))
        return value;
    if (auto value = keypad_key(e))
        return value;
    if (!is_alt_gr_character(e)) {
        if (alt_held(e))
            return alt_key(e);
        if (ctrl_held(e))
            return ctrl_key(e);
    }
    return character_key(e.unicode_char);
}

}  // namespace zelk
