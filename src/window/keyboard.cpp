#include "window/keyboard.h"

#include "window/console_backend.h"

namespace zelk {
namespace {
int pending_scan = -1;  // the second half of an extended key for read_char

}  // namespace

std::uint16_t read_key()
{
    pending_scan = -1;
    ConsoleBackend& backend = console_backend();
    backend.present();
    int value = backend.read_key();
    if (value < 0)
        throw NoKeyCanCome{backend.key_input_ended()};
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
