#include "dos/dos_path.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "dos/dos_text.h"
#include "dos/host_files.h"

namespace zelk {
namespace {

bool exists(const HostPath& path) { return host::name_exists(path); }

HostPath joined(const HostPath& dir, const std::string& component)
{
    if (dir.empty())
        return HostPath(component);
    std::string path;
    path.reserve(dir.text.size() + 1 + component.size());
    path.append(dir.text);
    if (!host::is_separator(dir.text.back()))
        path.push_back(host::own_separator());
    path.append(component);
    return HostPath(std::move(path));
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
std::optional<std::string> find_without_reading(const HostPath& dir, const std::string& component)
{
    auto known = names_found().find(joined(dir, component).text);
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

// The run's memory of the folders it has read for names, each as read when
// the count of names made, renamed or removed by this process was `changes`:
// a board file's folder is read once for all the files the run opens in it,
// not once for each of them. Another node may change a folder meanwhile; a
// run only ever needed to see it as it was when the run looked.
struct Listing {
    std::uint64_t changes = 0;
    std::chrono::steady_clock::time_point read;
    std::vector<std::string> names;
};

std::map<std::string, Listing>& listings()
{
    static std::map<std::string, Listing> read;
    return read;
}

// A folder named with or without its last separator ("/srv/bbs/" as a
// drive's root, "/srv/bbs" on the way to a file) is one folder, read once.
std::string listing_key(const HostPath& dir)
{
    std::size_t keep = std::max<std::size_t>(host::root_length(dir.text), 1);
    std::size_t end = dir.text.size();
    while (end > keep && host::is_separator(dir.text[end - 1]))
        --end;
    return dir.text.substr(0, end);
}

// The listing of `dir` as known, while it may still be taken as it stands.
const Listing* current_listing(const HostPath& dir)
{
    auto known = listings().find(listing_key(dir));
    if (known == listings().end() || known->second.changes != host::name_changes() || !seen_lately(known->second.read))
        return nullptr;
    return &known->second;
}

// The folder's names as now known, read again when `again`, once the run
// itself has changed a name anywhere, or once they are older than
// folder_memory_span; no listing when the folder cannot be read (then it is
// tried again next time: a run at its limit of open files may have a
// descriptor free later).
struct ListingLook {
    const Listing* listing = nullptr;
    bool read_now = false;  // read from the folder by this look
};
ListingLook listing_of(const HostPath& dir, bool again)
{
    if (!again)
        if (const Listing* known = current_listing(dir))
            return {known, false};
    std::uint64_t changes = host::name_changes();
    auto now = std::chrono::steady_clock::now();
    host::NameList list = host::list_names(dir);
    if (!list.read) {
        listings().erase(listing_key(dir));
        return {};
    }
    Listing& listing = listings()[listing_key(dir)];
    listing.changes = changes;
    listing.read = now;
    listing.names = std::move(list.names);
    return {&listing, true};
}

// The entry of the listing that is `component` ignoring case: the exact
// name first.
const std::string* match_in(const Listing& listing, const std::string& component)
{
    for (const std::string& name : listing.names)
        if (name == component)
            return &name;
    for (const std::string& name : listing.names)
        if (same_ignoring_case(name, component))
            return &name;
    return nullptr;
}

// The name under which `component` exists in `dir` ignoring case, or the
// component itself when no such entry exists (a file about to be created).
std::string find_component(const HostPath& dir, const std::string& component)
{
    if (component == "." || component == "..")
        return component;
    HostPath exact = joined(dir, component);
    if (!host::system_ignores_case()) {
        // A name missing from the names known is looked for in the folder
        // as it is now: another program may have made it since.
        ListingLook look = listing_of(dir, false);
        const Listing* listing = look.listing;
        const std::string* found = listing ? match_in(*listing, component) : nullptr;
        if (listing && !found && !look.read_now) {
            listing = listing_of(dir, true).listing;
            found = listing ? match_in(*listing, component) : nullptr;
        }
        if (!listing)
            return exists(exact) ? component : find_without_reading(dir, component).value_or(component);
        if (!found)
            return component;
        if (*found != component)
            names_found()[exact.text] = *found;
        return *found;
    }
    host::NameSearch search = host::find_name_ignoring_case(dir, component);
    if (!search.read)
        return find_without_reading(dir, component).value_or(component);
    if (search.found.empty())
        return component;
    names_found()[exact.text] = search.found;
    return search.found;
}

}  // namespace

const std::vector<std::string>* names_read_lately(const HostPath& folder)
{
    const Listing* listing = host::system_ignores_case() ? nullptr : current_listing(folder);
    return listing ? &listing->names : nullptr;
}

HostPath host_folder_of(const HostPath& path)
{
    for (std::size_t end = path.text.size(); end > 0; --end)
        if (host::is_separator(path.text[end - 1]))
            return HostPath(path.text.substr(0, end));
    return {};
}

DosPath in_system_separators(DosPath path)
{
    if (!host::drive_table_in_use())
        for (char& c : path.text)
            if (is_path_separator(c))
                c = host::own_separator();
    return path;
}

bool relative_to_current_drive(const DosPath& path)
{
    return !path.text.empty() && path.text[0] == '\\' && host::dos_share_length(path.text) == 0;
}

bool drive_setting_ok(std::string_view value) { return host::root_length(value) > 0; }

bool drive_table_in_use() { return host::drive_table_in_use(); }

namespace {

// The host folder the root of a DOS path stands for, and how many of the
// path's characters name it; nullopt for a drive that stands for none.
struct HostRoot {
    std::string folder;  // "" for the current folder
    std::size_t length = 0;
};

std::optional<HostRoot> host_root(const DosPath& dos)
{
    std::string_view dos_path = dos.text;
    HostRoot root;
    if (dos_path.size() >= 2 && dos_path[1] == ':' &&
        ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z'))) {
        std::optional<std::string> mapped = host::dos_drive_root(dos_path[0]);
        if (!mapped || mapped->empty())
            return std::nullopt;
        root.folder = std::move(*mapped);
        root.length = 2;
    } else if (std::size_t share = host::dos_share_length(dos_path); share > 0) {
        // A network share is opened by its own name, as the system finds it.
        root.folder.reserve(share + 1);
        for (char c : dos_path.substr(0, share))
            root.folder.push_back(is_path_separator(c) ? host::own_separator() : c);
        root.length = share;
    } else if (!dos_path.empty() && is_path_separator(dos_path[0])) {
        root.folder.push_back(host::own_separator());
    }
    if (!root.folder.empty() && !host::is_separator(root.folder.back()))
        root.folder.push_back(host::own_separator());
    return root;
}

}  // namespace

HostPath host_path(const DosPath& dos)
{
    std::string_view dos_path = dos.text;
    std::optional<HostRoot> found_root = host_root(dos);
    if (!found_root)
        return {};
    std::string root = std::move(found_root->folder);  // the part already on the host, found as it stands
    std::string rest(dos_path.substr(found_root->length));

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
        std::string name = find_component(HostPath(path), component);
        if (!path.empty() && !host::is_separator(path.back()))
            path += host::own_separator();
        path += name;
    }
    if (trailing_separator && (path.empty() || !host::is_separator(path.back())))
        path += host::own_separator();
    if (path.empty() && !rest.empty())
        return HostPath(".");
    return HostPath(std::move(path));
}

}  // namespace zelk
