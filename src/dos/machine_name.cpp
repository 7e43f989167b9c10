#include "dos/machine_name.h"

#include <unistd.h>

#include <cctype>

namespace zelk {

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

std::string machine_name()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return machine_name_from(name);
}

}  // namespace zelk
