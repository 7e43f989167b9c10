// What the configuration tests share: a scripted console that remembers the
// screen each time the program waits, a fixture that starts every test from
// a fresh console and the default record, and screens written out by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "support/repeat.h"
#include "support/screen_check.h"
#include "support/screen_watch.h"
#include "support/scripted_backend.h"
#include "support/temp_dir.h"
#include "window/console.h"
#include "window/console_backend.h"
#include "window/keyboard.h"
#include "window/program_exit.h"
#include "window/screen.h"

namespace zelk::test {

// Keys as a PC keyboard gives them for typed text ("\r" Enter, "\x1b" Esc).
std::vector<int> keys_of(std::string_view text);

// The scripted console as a keyboard with a buffer: only the first
// `backend.typed_ahead` keys are waiting when the program starts (a flush
// discards those); the rest are typed as the program asks for them. `watch`
// keeps the screen of every moment the program asks for a key or waits.
struct ConfigTest : ::testing::Test {
    ScriptedBackend backend;
    ScreenWatch watch;
    void SetUp() override { reset(); }
    void TearDown() override;
    // A fresh console, keyboard and record: every test starts from it, and
    // each row of a table of cases too.
    virtual void reset();

    void press(std::initializer_list<int> keys) { backend.push_keys(keys); }
    void type(std::string_view text);
    // Runs the whole configuration screen on the keys pushed so far.
    int run_screen();
    const std::vector<Tone>& tones() const { return backend.tones; }
};

// Runs `body` as the entry runs a screen: a key that cannot come ends the
// program there with exit code 2.
template <typename Body>
int run_as_screen(Body&& body)
{
    return run_to_exit([&] {
        try {
            body();
        } catch (const NoKeyCanCome&) {
            end_program(2);
        }
    });
}

// The fixture, with a program file of its own in a temporary folder.
struct ConfigWithProgramFile : ConfigTest {
    TempDir dir;
    std::string program = dir.file("zelk");
    std::string program_bytes = std::string("\x7f" "ELF") + std::string(300, 'x');
    void reset() override;
};

// The expected screens below are drawn over a cleared screen: check them
// with screen_is(got, cleared_screen(), picture).

// The menu as drawn at entry, before any value is written.
Picture menu_without_values();

// The values the menu shows, as texts at their places.
struct MenuValues {
    std::string bbs_name = "Unknown BBS";
    std::string paths[4] = {"NONE", "NONE", "NONE", "NONE"};
    char min_access = 'z';
    std::string excluded = "NONE";
    std::string totals = "YES";
    std::string clear = "YES";
    char bits = '8';
    std::string version = "14.00 - 18.00";
};
Picture menu_with(const MenuValues& values);

// The colour editor drawn over `s` with the ten colours given: its frame,
// the preview, the help line and the label bar below the frame.
void draw_color_editor(Picture& s, const std::int16_t (&colors)[10]);

}  // namespace zelk::test
