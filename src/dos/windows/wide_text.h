// The program's texts are UTF-8; the system's wide calls take UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace zelk::host {

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace zelk::host
