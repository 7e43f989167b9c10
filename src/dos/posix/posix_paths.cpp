// Host paths on POSIX systems: one root, and DOS drives mapped to folders
// by the ZELK_DRIVE_X settings.
#include <cstdlib>
#include <string>

#include "dos/host_files.h"

namespace zelk {

namespace host {

bool is_separator(char c) { return c == '/'; }

char own_separator() { return '/'; }

std::size_t root_length(std::string_view path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

std::optional<std::string> dos_drive_root(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    std::string variable = std::string("ZELK_DRIVE_") + letter;
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped)
        return std::nullopt;
    std::string root = mapped;
    if (root.back() != '/')
        root += '/';
    return root;
}

bool drive_table_in_use() { return true; }

std::size_t dos_share_length(std::string_view) { return 0; }

}  // namespace host

}  // namespace zelk
