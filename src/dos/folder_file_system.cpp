/*
 * Finds which mount holds a folder and judges from its type and options how far file locks reach
 * other machines. The folder is resolved to a real path first, because mount points are then
 * compared with it as plain text. The mount table is split into lines and words, and the deepest
 * mount point at or above the folder wins. The judgement is a separate step that needs just the
 * type and options found.
 */
#include "dos/folder_file_system.h"

#include <vector>

#include "dos/host_files.h"

namespace zelk {
namespace {

// The mount table writes a space, a tab, a line end and a backslash in a
// path as three octal digits after a backslash.
std::string unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Three more characters must follow: "\040" gives 0, 4, then 32, a space. A backslash
        // without three octal digits after it is kept as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            int value = 0;
            bool octal = true;
            for (std::size_t k = 1; k <= 3; ++k) {
                char c = text[i + k];
                octal = octal && c >= '0' && c <= '7';
                value = value * 8 + (c - '0');
            }
            if (octal) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The words are views into `line`, so its text must outlive them. Runs of spaces yield no empty
// words.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Whether `point` is `folder` or a folder above it.
bool holds(const std::string& point, const std::string& folder)
{
    // The root already ends in the separator, so the test below would look at the "s" of "/srv"
    // and wrongly refuse it.
    if (point == "/")
        return !folder.empty() && folder[0] == '/';
    if (folder.compare(0, point.size(), point) != 0)
        return false;
    // The match must end at a whole name: "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
    return folder.size() == point.size() || folder[point.size()] == '/';
}

bool has_option(const std::string& options, std::string_view name, std::string_view* value = nullptr)
{
    std::size_t at = 0;
    while (at <= options.size()) {
        std::size_t end = options.find(',', at);
        if (end == std::string::npos)
            end = options.size();
        std::string_view option(options.data() + at, end - at);
        // Whole options are compared, so "lock" is not found in "nolock"; the "name=" form counts
        // only when the caller asks for a value.
        if (option == name || (value && option.substr(0, name.size() + 1) == std::string(name) + "=")) {
            if (value)
                *value = option.size() > name.size() ? option.substr(name.size() + 1) : std::string_view{};
            return true;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace

std::optional<FolderFileSystem> folder_file_system_in(std::string_view mountinfo, const HostPath& folder)
{
    std::optional<FolderFileSystem> found;
    std::size_t at = 0;
    while (at < mountinfo.size()) {
        std::size_t end = mountinfo.find('\n', at);
        if (end == std::string_view::npos)
            end = mountinfo.size();
        std::vector<std::string_view> words = words_of(mountinfo.substr(at, end - at));
        at = end + 1;
        // id parent major:minor root point options [tags...] - type source super-options
        std::size_t dash = 6;
        // The tags vary in number, so the type is found by the dash: with one tag the dash is word
        // 7, the type word 8 and the options word 10.
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        if (words.size() < 5 || dash + 1 >= words.size())
            continue;
        std::string point = unescaped(words[4]);
        // An equal length passes, so a later mount on the same point replaces the earlier one.
        if (!holds(point, folder.text) || (found && point.size() < found->mount_point.size()))
            continue;
        FolderFileSystem fs;
        fs.type = std::string(words[dash + 1]);
        fs.mount_point = point;
        if (dash + 3 < words.size())
            fs.options = std::string(words[dash + 3]);
        found = fs;
    }
    return found;
}

std::optional<FolderFileSystem> folder_file_system(const HostPath& folder)
{
    HostPath resolved = host::real_path(folder);
    if (resolved.empty())
        return std::nullopt;
    std::string table = host::mount_table();
    if (table.empty())
        return std::nullopt;
    return folder_file_system_in(table, resolved);
}

SharingFit sharing_fit(const FolderFileSystem& fs)
{
    const std::string& t = fs.type;
    if (t == "fuse.sshfs" || t == "sshfs" || t == "fuse.rclone" || t == "fuse.s3fs")
        return SharingFit::no_locks;
    if (t == "fuse.glusterfs" || t == "glusterfs")
        return SharingFit::needs_settings;
    if (t == "nfs" || t == "nfs4") {
        std::string_view local;
        // "local_lock=none" keeps no lock local and falls through to `usual`, unless "nolock" is
        // there too.
        if (has_option(fs.options, "nolock") || (has_option(fs.options, "local_lock", &local) && local != "none"))
            return SharingFit::local_locks;
    }
    return SharingFit::usual;
}

}  // namespace zelk
