#include "config/full_path_check.h"

#include "dos/dos_path.h"

namespace zelk {
namespace {

bool names_a_directory(std::string_view last) { return last == "." || last == ".."; }

// The index of the last separator in the typed text; npos when there is none.
std::string_view::size_type last_separator(std::string_view typed)
{
    for (auto i = typed.size(); i-- > 0;)
        if (is_path_separator(typed[i]))
            return i;
    return std::string_view::npos;
}

}  // namespace

bool is_full_path(std::string_view text)
{
    std::string_view path = text;
    while (!path.empty() && path.front() == ' ')
        path.remove_prefix(1);

    if (!path.empty() && path.front() == '/') {
        std::string_view name = path.substr(last_separator(path) + 1);
        return !name.empty() && !names_a_directory(name);
    }

    if (path.size() < 2 || path[1] != ':')
        return false;
    std::string_view after_drive = path.substr(2);
    auto separator = last_separator(after_drive);
    if (separator == std::string_view::npos)
        return false;
    std::string_view last = after_drive.substr(separator + 1);
    if (names_a_directory(last))
        return false;
    // The extension begins at the last dot; the name is what stands before it.
    auto dot = last.rfind('.');
    std::string_view name = dot == std::string_view::npos ? last : last.substr(0, dot);
    return !name.empty();
}

}  // namespace zelk
