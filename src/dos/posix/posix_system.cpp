// Users, the machine's name and the environment on POSIX systems.
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "dos/host_system.h"

extern char** environ;

namespace zelk::host {

namespace {

// The user and group we run as, and our process, asked once a process: the
// rules ask for the user and group at every file they look at, and the
// program never changes them. A forked child is another process and may take
// another user before it runs on, so it asks again.
struct OwnIds {
    bool known = false;
    uid_t user = 0;
    gid_t group = 0;
    pid_t process = 0;
};

OwnIds ids;

void forget_own_ids() { ids.known = false; }

const OwnIds& own_ids()
{
    if (!ids.known) {
        static const bool forgotten_in_children = ::pthread_atfork(nullptr, nullptr, forget_own_ids) == 0;
        (void)forgotten_in_children;
        ids.user = ::geteuid();
        ids.group = ::getegid();
        ids.process = ::getpid();
        ids.known = true;
    }
    return ids;
}

}  // namespace

unsigned effective_user() { return own_ids().user; }

bool in_my_groups(unsigned group)
{
    if (group == own_ids().group)
        return true;
    // As many as the user has: a user of many groups may be one of the
    // board's group through any of them.
    int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    count = ::getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    return false;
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
