#include "dos/host_rights.h"
#include "dos/host_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/child_setup.h"

namespace zelk {
namespace {

using test::as_user;
using test::Identity;

// The rules ask for the running user at every file; the answer is kept, and
// a forked child that takes another user (a shell command, a test's
// unprivileged part) must get its own, as it must its own process number.
TEST(HostSystem, AForkedChildThatTakesAnotherUserIsToldItsOwnUserAndProcess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to take another user in the child";
    ASSERT_TRUE(host::privileged());
    const unsigned parent = host::process_id();
    ASSERT_EQ(parent, static_cast<unsigned>(::getpid()));
    EXPECT_TRUE(as_user(Identity{}, [&] {
        return !host::privileged() && host::process_id() == static_cast<unsigned>(::getpid()) &&
               host::process_id() != parent;
    }));
    EXPECT_TRUE(host::privileged());
}

}  // namespace
}  // namespace zelk
