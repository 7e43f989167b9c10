// The user and group we run as, and our process, asked of the system once a
// process: the rules ask for the user and group at every file they look at,
// and the program never changes them. A forked child is another process and
// may take another user before it runs on, so it asks again.
#pragma once
#include <sys/types.h>

namespace zelk::host {

struct OwnIds {
    uid_t user = 0;
    gid_t group = 0;
    pid_t process = 0;
};
const OwnIds& own_ids();

}  // namespace zelk::host
