/*
 * Builds a quoted JSON string byte by byte at the end of the caller's string.
 */
#include "run/json_text.h"

#include <cstdio>

namespace zelk {

void append_json_text(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up are not negative and taken for controls.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace zelk
