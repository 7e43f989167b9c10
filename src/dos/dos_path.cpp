#include "dos/dos_path.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "dos/dos_text.h"
#include "dos/host_files.h"

namespace zelk {
namespace {

bool exists(const std::string& path) { return host::name_exists(path); }

std::string joined(const std::string& dir, const std::string& component)
{
    return dir.empty() ? component : (dir.back() == '/' ? dir + component : dir + "/" + component);
}

// The names found by reading a folder, for when the folder cannot be read
// again: without a free descriptor (a run at its limit of open files) no
// folder opens, and a message would name the file in the DOS upper case
// that is not on disk. A name is only taken from here while it still exists.
std::map<std::string, std::string>& names_found()
{
    static std::map<std::string, std::string> names;
    return names;
}

// Without reading the folder: the name found there before, or the component
// in small letters, or capitalised, whichever exists. Looking at a name
// needs no descriptor.
std::optional<std::string> find_without_reading(const std::string& dir, const std::string& component)
{
    auto known = names_found().find(joined(dir, component));
    if (known != names_found().end() && exists(joined(dir, known->second)))
        return known->second;
    std::string small = component;
    for (char& c : small)
        c = lower(c);
    if (exists(joined(dir, small)))
        return small;
    std::string capitalised = small;
    if (!capitalised.empty())
        capitalised[0] = upper(capitalised[0]);
    if (exists(joined(dir, capitalised)))
        return capitalised;
    return std::nullopt;
}

// The name under which `component` exists in `dir` ignoring case, or the
// component itself when no such entry exists (a file about to be created).
std::string find_component(const std::string& dir, const std::string& component)
{
    std::string exact = joined(dir, component);
    if (component == "." || component == ".." || exists(exact))
        return component;
    host::NameSearch search = host::find_name_ignoring_case(dir, component);
    if (!search.read)
        return find_without_reading(dir, component).value_or(component);
    if (search.found.empty())
        return component;
    names_found()[exact] = search.found;
    return search.found;
}

}  // namespace

bool drive_setting_ok(std::string_view value) { return !value.empty() && value[0] == '/'; }

HostPath host_path(const DosPath& dos_path) { return HostPath(host_path(std::string_view(dos_path.text))); }

std::string host_path(std::string_view dos_path)
{
    std::string rest(dos_path);
    std::string root;  // the part already on the host, found as it stands

    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        std::string variable = std::string("ZELK_DRIVE_") + upper(rest[0]);
        const char* mapped = std::getenv(variable.c_str());
        if (!mapped || !*mapped)
            return {};
        root = mapped;
        rest.erase(0, 2);
        if (!root.empty() && root.back() != '/')
            root += '/';
    } else if (!rest.empty() && is_path_separator(rest[0])) {
        root = "/";
    }

    std::vector<std::string> components;
    std::string current;
    for (char c : rest) {
        if (is_path_separator(c)) {
            if (!current.empty())
                components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    bool trailing_separator = !rest.empty() && is_path_separator(rest.back());
    if (!current.empty())
        components.push_back(current);

    std::string path = root;
    for (const std::string& component : components) {
        std::string name = find_component(path, component);
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += name;
    }
    if (trailing_separator && (path.empty() || path.back() != '/'))
        path += '/';
    if (path.empty() && !rest.empty())
        return ".";
    return path;
}

}  // namespace zelk
