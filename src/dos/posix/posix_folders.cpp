// Reading folders on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "dos/host_files.h"
#include "dos/posix/name_changes.h"

namespace zelk::host {

namespace {

std::uint64_t changes = 0;

// Each name in the folder open for reading as `listing`, "." and ".."
// among them, read straight in blocks (no stream to set up around the
// descriptor); 0, or why the folder could not be read to its end. A
// listing cut short is no listing: the name looked for may be further on.
template <typename Each>
int each_entry(int listing, Each each)
{
    // On the heap: a run must fit a small stack (ulimit -s).
    constexpr std::size_t block_size = 32 * 1024;
    std::unique_ptr<char[]> held(new (std::nothrow) char[block_size]);
    if (!held)
        return ENOMEM;
    char* block = held.get();
    for (;;) {
        ssize_t got = ::getdents64(listing, block, block_size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + at);
            each(entry->d_name);
            at += entry->d_reclen;
        }
    }
}

}  // namespace

std::uint64_t name_changes() { return changes; }

void note_name_change() { ++changes; }

FileError for_each_name(int folder, const std::function<void(const char* name)>& each)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return {errno};
    int error = each_entry(listing, each);
    ::close(listing);
    return {error};
}

NameList list_names(const HostPath& folder)
{
    NameList out;
    int listing = ::open(folder.empty() ? "." : folder.text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return out;
    out.read = each_entry(listing, [&](const char* name) { out.names.emplace_back(name); }) == 0;
    ::close(listing);
    if (!out.read)
        out.names.clear();
    return out;
}

bool system_ignores_case() { return false; }

NameSearch find_name_ignoring_case(const HostPath& folder, const std::string& name)
{
    NameSearch out;
    DIR* names = ::opendir(folder.empty() ? "." : folder.text.c_str());
    if (!names)
        return out;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(names);
        if (!entry) {
            // A folder read short is no folder read: the name may be further on.
            out.read = errno == 0;
            break;
        }
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            out.found = entry->d_name;
            out.read = true;
            break;
        }
    }
    ::closedir(names);
    return out;
}

HostPath current_folder()
{
    std::string here(4096, '\0');
    if (!::getcwd(here.data(), here.size()))
        return {};
    here.resize(std::char_traits<char>::length(here.c_str()));
    return HostPath(std::move(here));
}

}  // namespace zelk::host
