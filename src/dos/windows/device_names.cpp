#include "dos/windows/device_names.h"

#include <string>

namespace zelk::host {

bool is_device_name(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The system stops a device's name at the first dot, and drops spaces
    // before it ("NUL .TXT").
    std::size_t dot = name.find('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    std::string base;
    for (char c : name)
        base += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace zelk::host
