/*
 * Builds a line key by key, keeping the string and its echo on the screen in step, until Enter
 * returns it without storing the Enter.
 */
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
    // A limit of 1 or less gives 0, so a negative difference is never turned into a huge unsigned
    // size.
    const std::size_t most = limit > 1 ? static_cast<std::size_t>(limit - 1) : 0;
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
            if (!text.empty()) {
                text.pop_back();
                // Backspace only moves the cursor, so a blank overwrites the character between two
                // of them.
                console_write("\b \b");
            }
            continue;
        }
        if (text.size() < most) {
            text.push_back(static_cast<char>(c));
            console_putch(static_cast<char>(c));
        }
    }
}

}  // namespace zelk
