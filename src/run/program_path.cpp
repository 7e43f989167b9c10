/*
 * Finds the path of the running program, taking the system's own answer first, then a name with a
 * slash, then a search of PATH.
 */
#include <cstdlib>
#include <string>

#include "dos/board_files.h"
#include "dos/host_files.h"
#include "dos/host_system.h"
#include "run/entry.h"

namespace zelk {
namespace {

HostPath real_path_or_same(const HostPath& path)
{
    HostPath real = host::real_path(path);
    return real.empty() ? path : real;
}

}  // namespace

HostPath find_program_path(const char* argv0)
{
    // The kernel knows the file it is running, whatever argv[0] says.
    HostPath running = host::running_program_file();
    if (!running.empty() && is_plain_file(running))
        return running;
    HostPath name(argv0 ? argv0 : "");
    if (name.empty())
        return name;
    // A name with a slash is a path already, so PATH is not searched.
    if (name.text.find('/') != std::string::npos)
        return real_path_or_same(name);
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::string::size_type start = 0;
    // The `<=` lets an empty last entry count: "/bin:" has size 5, and start 5 still yields one
    // empty entry, tried as ".".
    while (start <= dirs.size()) {
        std::string::size_type end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        HostPath candidate((dir.empty() ? std::string(".") : dir) + "/" + name.text);
        if (host::is_runnable_file(candidate))
            return real_path_or_same(candidate);
        start = end + 1;
    }
    // Nothing matched: the bare name goes back unresolved.
    return name;
}

}  // namespace zelk
