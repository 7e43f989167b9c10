// JSON strings for what the program prints for scripts to read.
#pragma once
#include <string>
#include <string_view>

namespace zelk {

// Appends `text` as a JSON string that every strict reader takes: quotes
// and backslashes escaped, control characters (C0, DEL and C1) as \u00XX.
// Valid UTF-8 is copied as it is. A byte that is not part of valid UTF-8
// (a folder named in Latin-1, a stray byte) is written as \u00XX of its
// own value: the character that byte is in Latin-1, so that "\u00fc"
// stands for the byte 0xFC and a script can tell it from a real "ü".
void append_json_text(std::string& out, std::string_view text);

}  // namespace zelk
