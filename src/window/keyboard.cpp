#include "window/keyboard.h"

#include "dos/diagnostics.h"
#include "window/console.h"
#include "window/console_backend.h"
#include "window/framed_screen.h"
#include "window/program_exit.h"

namespace zelk {
namespace {
int pending_scan = -1;  // the second half of an extended key for read_char
KeyWait key_wait = KeyWait::screen;

// No key can come: the sysop is told what to do about it. Keys that ran out
// are the end of a script piped in, and the screen it drove still stands,
// so it says so there too; without any input there is no screen to see.
[[noreturn]] void no_key_can_come(bool ran_out)
{
    bool unconfigured = key_wait == KeyWait::unconfigured_copy;
    if (!ran_out) {
        diagnose(unconfigured ? "this copy is not configured yet: run zelk CONFIG in a terminal to configure it "
                                "(or pipe its keys in, ending with S)"
                              : "this screen needs a terminal able to show 80x25 colour, and a key from it");
        end_program(2);
    }
    diagnose(unconfigured ? "the keys from standard input ran out before the save (S): nothing was saved, and this "
                            "copy is still not configured; run zelk CONFIG in a terminal"
                          : "the keys from standard input ran out before the save (S): nothing was saved");
    console_window(Rect{1, 1, 80, 25});
    framed_screen(Rect{15, 10, 66, 15}, Background::red, Color::white, Frame::double_line, shadow_in(Color::black));
    console_text_color(Color::yellow);
    center_line("\nThe Keys Ran Out Before The Save\n");
    center_line(unconfigured ? "Nothing Was Saved: Run ZELK CONFIG\n" : "Nothing Was Saved\n");
    console_hide_cursor();
    end_program(2);
}

}  // namespace

void set_key_wait(KeyWait wait) { key_wait = wait; }

std::uint16_t read_key()
{
    pending_scan = -1;
    ConsoleBackend& backend = console_backend();
    backend.present();
    int value = backend.read_key();
    if (value < 0)
        no_key_can_come(backend.key_input_ended());
    return static_cast<std::uint16_t>(value);
}

int read_char()
{
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    std::uint16_t value = read_key();
    int ch = value & 0xFF;
    if (ch == 0 || ch == 0xE0) {
        pending_scan = value >> 8;
        return 0;
    }
    return ch;
}

bool key_waiting() { return pending_scan >= 0 || console_backend().key_waiting(); }

FieldKeyRoom::FieldKeyRoom(int characters)
{
    console_backend().set_key_room(characters > 0 ? static_cast<std::size_t>(characters) + 1 : 0);
}

FieldKeyRoom::~FieldKeyRoom() { console_backend().set_key_room(0); }

void flush_keyboard()
{
    pending_scan = -1;
    while (console_backend().key_waiting())
        console_backend().read_key();
}

}  // namespace zelk
