// The machine's name and the environment on POSIX systems.
#include <unistd.h>

#include <vector>

#include "dos/host_system.h"

extern char** environ;

namespace zelk::host {

bool running_program_replaced_cleanly() { return true; }

const char* manual_name() { return "zelk(1)"; }

unsigned process_id() { return static_cast<unsigned>(::getpid()); }

std::string machine_host_name()
{
    char name[256] = {};
    // The last byte is held back and stays zero, since gethostname may cut a long name without
    // ending it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::vector<std::string> environment_entries()
{
    std::vector<std::string> entries;
    // environ itself may be null, as after clearenv, and the list then comes out empty.
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

}  // namespace zelk::host
