// Reading folders on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/host_files.h"

namespace zelk::host {

int for_each_name(int folder, const std::function<void(const char* name)>& each)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return errno;
    DIR* names = ::fdopendir(listing);
    if (!names) {
        int error = errno;
        ::close(listing);
        return error;
    }
    while (const dirent* entry = ::readdir(names))
        each(entry->d_name);
    ::closedir(names);
    return 0;
}

bool system_ignores_case() { return false; }

NameSearch find_name_ignoring_case(const std::string& folder, const std::string& name)
{
    NameSearch out;
    DIR* names = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!names)
        return out;
    out.read = true;
    while (const dirent* entry = ::readdir(names)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            out.found = entry->d_name;
            break;
        }
    }
    ::closedir(names);
    return out;
}

std::string current_folder()
{
    char here[4096];
    if (!::getcwd(here, sizeof here))
        return {};
    return here;
}

}  // namespace zelk::host
