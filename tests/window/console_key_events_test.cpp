// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/console_key_events.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelk {
namespace {

// Feeds console key events to bios_key_for_event and compares the 16-bit key that comes back, with
// the scan code in the high byte and the character in the low one. A table pairs events with
// wanted keys, down() builds its key presses and one loop runs through it; a second test sweeps
// the printable ASCII characters. Modifiers travel in the state bits of the event itself, so no
// case needs an earlier press of Shift, Ctrl or Alt.
constexpr std::uint32_t shift = key_state::shift, lctrl = key_state::left_ctrl, rctrl = key_state::right_ctrl,
                        lalt = key_state::left_alt, ralt = key_state::right_alt, grey = key_state::enhanced,
                        num = key_state::num_lock;

// One row of the table; `what` names the row when it fails.
struct EventCase {
    const char* what;
    ConsoleKeyEvent event;
    // Optional because a zero character is no sign of a missing key: Ctrl-2 is the key 0x0300,
    // while Ctrl-1 gives nullopt.
    std::optional<std::uint16_t> value;
};

// Builds a key press; the few releases in the table are written out with false in front. The
// character is what the console reports after Shift and the layout have acted, so "!" comes with
// the virtual key '1'.
ConsoleKeyEvent down(std::uint16_t vk, std::uint16_t scan, char16_t ch, std::uint32_t state = 0)
{
    return {true, vk, scan, ch, state};
}

// The wanted scan code is often not the event's own: F11 arrives with 0x57 and becomes 0x85.
// Modifiers move it too. F1 is 0x3B, 0x54 with Shift, 0x5E with Ctrl and 0x68 with Alt, and the
// keys up to F10 count on from there, so Alt-F4 is 0x68 + 3 = 0x6B. Alt wins over Ctrl, and Ctrl
// over Shift. Right Alt with left Ctrl and a character is AltGr, where the character decides: @ is
// 0x40 with the scan code 0x03 of the 2 key, not the 0x10 of Q.
const EventCase cases[] = {
    // typed characters
    {"a", down('A', 0x1E, u'a'), 0x1E61},
    {"A with Shift", down('A', 0x1E, u'A', shift), 0x1E41},
    {"A with Caps Lock", down('A', 0x1E, u'A', key_state::caps_lock), 0x1E41},
    {"1", down('1', 0x02, u'1'), 0x0231},
    {"!", down('1', 0x02, u'!', shift), 0x0221},
    {"slash", down(0xBF, 0x35, u'/'), 0x352F},
    {"e acute, code page 437 0x82", down(0xDE, 0x28, u'\u00e9'), 0x0082},
    {"box corner typed as Unicode", down(0, 0, u'\u2554'), 0x00C9},
    {"euro sign: not in code page 437", down('E', 0x12, u'\u20ac', ralt | lctrl), std::nullopt},
    {"a surrogate half", down(0, 0, u'\xd83d'), std::nullopt},
    {"AltGr @ is a character, with the scan code of its US key", down('Q', 0x10, u'@', ralt | lctrl), 0x0340},
    // Enter, Esc, Tab, Backspace, Space
    {"Enter", down(virtual_key::enter, 0x1C, u'\r'), 0x1C0D},
    {"keypad Enter", down(virtual_key::enter, 0x1C, u'\r', grey), 0x1C0D},
    {"Ctrl-Enter", down(virtual_key::enter, 0x1C, u'\n', lctrl), 0x1C0A},
    {"Alt-Enter", down(virtual_key::enter, 0x1C, u'\r', lalt), 0x1C00},
    {"Esc", down(virtual_key::escape, 0x01, u'\x1b'), 0x011B},
    {"Alt-Esc", down(virtual_key::escape, 0x01, u'\x1b', lalt), 0x0100},
    {"Tab", down(virtual_key::tab, 0x0F, u'\t'), 0x0F09},
    {"Shift-Tab", down(virtual_key::tab, 0x0F, u'\t', shift), 0x0F00},
    {"Ctrl-Tab", down(virtual_key::tab, 0x0F, 0, lctrl), 0x9400},
    {"Alt-Tab", down(virtual_key::tab, 0x0F, 0, lalt), 0xA500},
    {"Backspace", down(virtual_key::back, 0x0E, u'\b'), 0x0E08},
    {"Ctrl-Backspace", down(virtual_key::back, 0x0E, 0x7F, lctrl), 0x0E7F},
    {"Alt-Backspace", down(virtual_key::back, 0x0E, u'\b', lalt), 0x0E00},
    {"Space", down(virtual_key::space, 0x39, u' '), 0x3920},
    {"Alt-Space", down(virtual_key::space, 0x39, u' ', lalt), 0x3920},
    // function keys with their modifiers
    {"F1", down(virtual_key::f1, 0x3B, 0), 0x3B00},
    {"F10", down(virtual_key::f1 + 9, 0x44, 0), 0x4400},
    {"F11", down(virtual_key::f1 + 10, 0x57, 0), 0x8500},
    {"F12", down(virtual_key::f12, 0x58, 0), 0x8600},
    {"Shift-F1", down(virtual_key::f1, 0x3B, 0, shift), 0x5400},
    {"Shift-F12", down(virtual_key::f12, 0x58, 0, shift), 0x8800},
    {"Ctrl-F2", down(virtual_key::f1 + 1, 0x3C, 0, rctrl), 0x5F00},
    {"Ctrl-F11", down(virtual_key::f1 + 10, 0x57, 0, lctrl), 0x8900},
    {"Alt-F4", down(virtual_key::f1 + 3, 0x3E, 0, lalt), 0x6B00},
    {"Alt-F12", down(virtual_key::f12, 0x58, 0, ralt), 0x8C00},
    {"Ctrl-Alt-F3 is Alt", down(virtual_key::f1 + 2, 0x3D, 0, lctrl | lalt), 0x6A00},
    {"Shift-Ctrl-F1 is Ctrl", down(virtual_key::f1, 0x3B, 0, shift | lctrl), 0x5E00},
    // the grey keys, and the keypad's with Num Lock off
    {"Up", down(virtual_key::up, 0x48, 0, grey), 0x4800},
    {"Down", down(virtual_key::down, 0x50, 0, grey), 0x5000},
    {"Left", down(virtual_key::left, 0x4B, 0, grey), 0x4B00},
    {"Right", down(virtual_key::right, 0x4D, 0, grey), 0x4D00},
    {"Shift-Up is Up", down(virtual_key::up, 0x48, 0, grey | shift), 0x4800},
    {"Ctrl-Left", down(virtual_key::left, 0x4B, 0, grey | lctrl), 0x7300},
    {"Ctrl-Right", down(virtual_key::right, 0x4D, 0, grey | lctrl), 0x7400},
    {"Alt-Down", down(virtual_key::down, 0x50, 0, grey | lalt), 0xA000},
    {"Home", down(virtual_key::home, 0x47, 0, grey), 0x4700},
    {"keypad Home", down(virtual_key::home, 0x47, 0), 0x4700},
    {"End", down(virtual_key::end, 0x4F, 0, grey), 0x4F00},
    {"Ctrl-End", down(virtual_key::end, 0x4F, 0, grey | lctrl), 0x7500},
    {"PgUp", down(virtual_key::page_up, 0x49, 0, grey), 0x4900},
    {"Ctrl-PgUp", down(virtual_key::page_up, 0x49, 0, grey | lctrl), 0x8400},
    {"PgDn", down(virtual_key::page_down, 0x51, 0, grey), 0x5100},
    {"Ctrl-PgDn", down(virtual_key::page_down, 0x51, 0, grey | rctrl), 0x7600},
    {"Ins", down(virtual_key::insert, 0x52, 0, grey), 0x5200},
    {"Del", down(virtual_key::del, 0x53, 0, grey), 0x5300},
    {"Ctrl-Del", down(virtual_key::del, 0x53, 0, grey | lctrl), 0x9300},
    {"Alt-Ins", down(virtual_key::insert, 0x52, 0, grey | lalt), 0xA200},
    // the keypad with Num Lock on
    {"keypad 0", down(virtual_key::numpad_0, 0x52, u'0', num), 0x5230},
    {"keypad 7", down(virtual_key::numpad_0 + 7, 0x47, u'7', num), 0x4737},
    {"keypad point", down(virtual_key::decimal, 0x53, u'.', num), 0x532E},
    {"keypad plus", down(virtual_key::add, 0x4E, u'+', num), 0x4E2B},
    {"keypad minus", down(virtual_key::subtract, 0x4A, u'-', num), 0x4A2D},
    {"keypad star", down(virtual_key::multiply, 0x37, u'*', num), 0x372A},
    {"keypad slash", down(virtual_key::divide, 0x35, u'/', num | grey), 0x352F},
    // Alt with letters and digits
    {"Alt-R", down('R', 0x13, u'r', lalt), 0x1300},
    {"Alt-R, character not given", down('R', 0x13, 0, lalt), 0x1300},
    {"Alt-Shift-R", down('R', 0x13, u'R', lalt | shift), 0x1300},
    {"right Alt-X", down('X', 0x2D, u'x', ralt), 0x2D00},
    {"Alt-1", down('1', 0x02, u'1', lalt), 0x7800},
    {"Alt-0", down('0', 0x0B, u'0', lalt), 0x8100},
    {"Alt-minus", down(virtual_key::oem_minus, 0x0C, u'-', lalt), 0x8200},
    {"Alt-Ctrl-D is Alt", down('D', 0x20, 0, lalt | lctrl), 0x2000},
    // Ctrl with letters and the control characters
    {"Ctrl-A", down('A', 0x1E, u'\x01', lctrl), 0x1E01},
    {"Ctrl-C", down('C', 0x2E, u'\x03', lctrl), 0x2E03},
    {"Ctrl-C, character not given", down('C', 0x2E, 0, rctrl), 0x2E03},
    {"Ctrl-H is not Backspace", down('H', 0x23, u'\b', lctrl), 0x2308},
    {"Ctrl-I is not Tab", down('I', 0x17, u'\t', lctrl), 0x1709},
    {"Ctrl-M is not Enter", down('M', 0x32, u'\r', lctrl), 0x320D},
    {"Ctrl-Z", down('Z', 0x2C, u'\x1a', lctrl), 0x2C1A},
    {"Ctrl-Shift-S", down('S', 0x1F, u'\x13', lctrl | shift), 0x1F13},
    {"Ctrl-2 is Ctrl-@", down('2', 0x03, 0, lctrl), 0x0300},
    {"Ctrl-6", down('6', 0x07, u'\x1e', lctrl | shift), 0x071E},
    {"Ctrl-minus", down(virtual_key::oem_minus, 0x0C, u'\x1f', lctrl), 0x0C1F},
    {"Ctrl-[", down(0xDB, 0x1A, u'\x1b', lctrl), 0x1A1B},
    {"Ctrl-]", down(0xDD, 0x1B, u'\x1d', lctrl), 0x1B1D},
    {"Ctrl-backslash", down(0xDC, 0x2B, u'\x1c', lctrl), 0x2B1C},
    {"Ctrl-1 gave nothing", down('1', 0x02, 0, lctrl), std::nullopt},
    // no key
    {"Shift alone", down(virtual_key::shift, 0x2A, 0, shift), std::nullopt},
    {"Ctrl alone", down(virtual_key::control, 0x1D, 0, lctrl), std::nullopt},
    {"Alt alone", down(virtual_key::menu, 0x38, 0, lalt), std::nullopt},
    {"Caps Lock", down(virtual_key::caps_lock, 0x3A, 0), std::nullopt},
    {"Num Lock", down(virtual_key::num_lock, 0x45, 0, grey), std::nullopt},
    {"Windows key", down(virtual_key::left_win, 0x5B, 0, grey), std::nullopt},
    {"release of a", {false, 'A', 0x1E, u'a', 0}, std::nullopt},
    {"release of Alt", {false, virtual_key::menu, 0x38, 0, 0}, std::nullopt},
    {"Alt's release after 1 3 0 on the keypad: e acute", {false, virtual_key::menu, 0x38, u'\u00e9', 0}, 0x0082},
    {"keypad digit with Alt held", down(virtual_key::numpad_0 + 1, 0x4F, 0, lalt | num), std::nullopt},
};

// The character may be absent: Ctrl-C gives 0x2E03 whether the console sends 3 or 0, as 'C' is
// 0x43 and 0x43 - 0x40 is 3. Where characters collide the key decides, so 8 is 0x0E08 from
// Backspace and 0x2308 from Ctrl-H. A release counts when it is Alt's and carries a character,
// which is how a code typed on the keypad arrives; the digits pressed meanwhile must give nothing,
// or they would come through as well.
TEST(ConsoleKeyEvents, EachEventGivesTheBiosKeyOfThePc)
{
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::uint16_t> got = bios_key_for_event(c.event);
        // Ends the test at the first row where one side has a key and the other has none. Past
        // this line a key in `got` means that c.value holds one too and can be read. The message
        // shows 0 when no key came back.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << (got ? *got : 0);
        if (got) {
            // The message repeats both keys in hex, since the failed comparison prints them in
            // decimal, where 0x1E61 reads 7777.
            EXPECT_EQ(*got, *c.value) << std::hex << *got << " wanted " << *c.value;
        }
    }
}

// Every printable ASCII character typed as itself gives itself in the low
// byte, whichever key the console says made it.
TEST(ConsoleKeyEvents, PrintableAsciiComesThroughAsTyped)
{
    // From ! to ~. Space has its own rows in the table, and 0x7F is a control character.
    for (char16_t ch = 0x21; ch < 0x7F; ++ch) {
        // With virtual key and scan code both 0, the character is all there is to find the scan
        // code from. No Shift bit is set for capitals either, and that must not matter.
        auto got = bios_key_for_event(down(0, 0, ch));
        ASSERT_TRUE(got.has_value()) << static_cast<int>(ch);
        // The mask drops the scan code: 0x1E61 leaves 0x61, the letter a.
        EXPECT_EQ(*got & 0xFF, ch);
        // A high byte of 0 is right for e acute, 0x0082, but not for a character that has a key on
        // the US keyboard.
        EXPECT_NE(*got >> 8, 0) << "no scan code for " << static_cast<int>(ch);
    }
}

}  // namespace
}  // namespace zelk
