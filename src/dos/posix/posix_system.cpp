// The machine's name and the environment on POSIX systems.
#include <pthread.h>
#include <unistd.h>

#include <vector>

#include "dos/host_system.h"
#include "dos/posix/own_ids.h"

extern char** environ;

namespace zelk::host {
namespace {

bool ids_known = false;
OwnIds ids;

void forget_own_ids() { ids_known = false; }

}  // namespace

const OwnIds& own_ids()
{
    if (!ids_known) {
        static const bool forgotten_in_children = ::pthread_atfork(nullptr, nullptr, forget_own_ids) == 0;
        (void)forgotten_in_children;
        ids.user = ::geteuid();
        ids.group = ::getegid();
        ids.process = ::getpid();
        ids_known = true;
    }
    return ids;
}

bool running_program_replaced_cleanly() { return true; }

const char* manual_name() { return "zelk(1)"; }

unsigned process_id() { return static_cast<unsigned>(own_ids().process); }

std::string machine_host_name()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::vector<std::string> environment_entries()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

}  // namespace zelk::host
