// JSON strings for what the program prints for scripts to read.
#pragma once
#include <string>
#include <string_view>

namespace zelk {

// Appends `text` (UTF-8) as a JSON string: quotes and backslashes escaped,
// control bytes as \u00XX.
void append_json_text(std::string& out, std::string_view text);

}  // namespace zelk
