#include "config/read_line.h"

#include "window/console.h"
#include "window/keyboard.h"

namespace zelk {
namespace {
constexpr int enter_char = 13;
constexpr int backspace_char = 8;
constexpr int left_arrow_scan = 75;
}  // namespace

std::string read_line(int limit)
{
    std::string text;
    const std::size_t most = limit > 1 ? static_cast<std::size_t>(limit - 1) : 0;
    // A paste reaches the field whole, up to its length.
    const FieldKeyRoom room(static_cast<int>(most));
    // A character that does not fit rings the bell, once for a paste that
    // runs past the end: the sysop sees what was kept and never gets a
    // value cut short without a sound.
    bool rang = false;
    for (;;) {
        int c = read_char();
        bool erase = c == backspace_char;
        if (c == 0) {
            // The second half of an extended key; only Left means anything.
            erase = read_char() == left_arrow_scan;
            if (!erase)
                continue;
        }
        if (c == enter_char)
            return text;
        if (erase) {
            rang = false;
            if (!text.empty()) {
                text.pop_back();
                console_write("\b \b");
            }
            continue;
        }
        if (text.size() < most) {
            text.push_back(static_cast<char>(c));
            console_putch(static_cast<char>(c));
        } else if (!rang || !key_waiting()) {
            console_putch('\a');
            rang = true;
        }
    }
}

}  // namespace zelk
