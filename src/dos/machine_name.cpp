#include "dos/machine_name.h"

#include <cctype>

#include "dos/host_system.h"

namespace zelk {
namespace {

// `name` with anything but those characters dropped and cut to 64.
std::string machine_name_from(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (out.size() == 64)
            break;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')
            out += c;
    }
    return out;
}

}  // namespace

std::string machine_name() { return machine_name_from(host::machine_host_name()); }

}  // namespace zelk
