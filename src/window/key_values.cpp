/*
 * Looks a character up in a scan code table built at compile time and shifts the code above the
 * character byte.
 */
#include "window/key_values.h"

namespace zelk {
namespace {

struct ScanTable {
    std::uint8_t scan[128] = {};
    constexpr std::uint8_t& of(char c) { return scan[static_cast<unsigned char>(c)]; }
    constexpr ScanTable()
    {
        const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
        const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
        const std::uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
        // Codes run on along a row: 'e', third in its row, gets 0x10 + 2 = 0x12. Only the
        // unshifted string ends the loop, so each pair must match in length.
        for (int r = 0; r < 4; ++r)
            for (int i = 0; rows[r][i]; ++i) {
                of(rows[r][i]) = static_cast<std::uint8_t>(first[r] + i);
                of(shifted[r][i]) = static_cast<std::uint8_t>(first[r] + i);
            }
        of('\\') = of('|') = 0x2B;
        of(' ') = 0x39;
        scan[0x1B] = 0x01;  // Esc
        of('\b') = 0x0E;
        of('\t') = 0x0F;
        of('\r') = 0x1C;
        of('\n') = 0x1C;  // Ctrl-Enter
        scan[0x7F] = 0x0E;  // Ctrl-Backspace
        // Must follow the rows: Ctrl-A (1) copies the 0x1E already stored for 'a'.
        for (int c = 1; c <= 26; ++c)  // Ctrl-letters share their letter's key
            if (c != '\b' && c != '\t' && c != '\r' && c != '\n')
                scan[c] = of(static_cast<char>('a' + c - 1));
    }
};

constexpr ScanTable table;

}  // namespace

std::uint16_t key_value_for_char(unsigned char c)
{
    // Bytes from 128 up lie past the table and get scan code 0.
    std::uint8_t scan = c < 128 ? table.scan[c] : 0;
    return static_cast<std::uint16_t>((scan << 8) | c);
}

}  // namespace zelk
