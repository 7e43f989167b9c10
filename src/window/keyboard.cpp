#include "window/keyboard.h"

#include <cstdio>

#include "window/console_backend.h"
#include "window/program_exit.h"

namespace zelk {
namespace {
int pending_scan = -1;  // the second half of an extended key for read_char
}

std::uint16_t read_key()
{
    pending_scan = -1;
    ConsoleBackend& backend = console_backend();
    backend.present();
    int value = backend.read_key();
    if (value < 0) {
        std::fputs("zelk: this screen needs a terminal able to show 80x25 colour, and a key from it\n", stderr);
        end_program(2);
    }
    return static_cast<std::uint16_t>(value);
}

bool key_waiting() { return pending_scan >= 0 || console_backend().key_waiting(); }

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

void flush_keyboard()
{
    pending_scan = -1;
    while (console_backend().key_waiting())
        console_backend().read_key();
}

}  // namespace zelk
