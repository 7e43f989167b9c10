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
    ASSERT_EQ(host::effective_user(), 0u);
    const unsigned parent = host::process_id();
    ASSERT_EQ(parent, static_cast<unsigned>(::getpid()));
    Identity nobody;
    EXPECT_TRUE(as_user(nobody, [&] {
        return host::effective_user() == nobody.uid && host::in_my_groups(nobody.gid) && !host::in_my_groups(0) &&
               host::process_id() == static_cast<unsigned>(::getpid()) && host::process_id() != parent;
    }));
    EXPECT_EQ(host::effective_user(), 0u);
    EXPECT_TRUE(host::in_my_groups(0));
}

}  // namespace
}  // namespace zelk
