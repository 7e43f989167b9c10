// Reading folders on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/host_files.h"

namespace zelk::host {

FileError for_each_name(int folder, const std::function<void(const char* name)>& each)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return {errno};
    DIR* names = ::fdopendir(listing);
    if (!names) {
        int error = errno;
        ::close(listing);
        return {error};
    }
    // readdir ends the listing and a failed read alike: errno tells them apart.
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(names);
        if (!entry) {
            error = errno;
            break;
        }
        each(entry->d_name);
    }
    ::closedir(names);
    return {error};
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

std::string current_folder()
{
    std::string here(4096, '\0');
    if (!::getcwd(here.data(), here.size()))
        return {};
    here.resize(std::char_traits<char>::length(here.c_str()));
    return here;
}

}  // namespace zelk::host
