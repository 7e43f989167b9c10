// Locks on Windows are taken on a token byte far past the data, so a
// second handle of the same process waits for them as another node would,
// while reads and writes of the data go on beside them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/host_locks.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using std::chrono::milliseconds;
using test::file_exists;
using test::read_file;
using test::TempDir;
using test::write_file;

UniqueFd opened(const std::string& path, host::Access access)
{
    host::OpenRequest request;
    request.access = access;
    OpenResult result = host::open_file(HostPath(path), request);
    EXPECT_TRUE(result.ok()) << path << ": " << result.error;
    return std::move(result.fd);
}

TEST(TokenLock, TwoHandlesOfOneProcessTakeTurns)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAY"), "day");
    struct Case {
        LockKind held, wanted;
        bool second_gets_it;
    } cases[] = {
        {LockKind::exclusive, LockKind::exclusive, false},
        {LockKind::exclusive, LockKind::shared, false},
        {LockKind::shared, LockKind::exclusive, false},
        {LockKind::shared, LockKind::shared, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << (c.held == LockKind::shared ? "shared" : "exclusive") << ", wanted "
                                        << (c.wanted == LockKind::shared ? "shared" : "exclusive"));
        UniqueFd first = opened(dir.file("ZELK.DAY"), host::Access::read_write);
        UniqueFd second = opened(dir.file("ZELK.DAY"), host::Access::read_write);
        ASSERT_TRUE(lock_whole_file(first.get(), c.held, milliseconds(0)));
        EXPECT_EQ(lock_whole_file(second.get(), c.wanted, milliseconds(0)), c.second_gets_it);
        first.reset();  // closing gives the lock back
        EXPECT_TRUE(lock_whole_file(second.get(), c.wanted, milliseconds(0)));
    }
}

TEST(TokenLock, TheDataStaysReadableAndWritableBesideIt)
{
    TempDir dir;
    write_file(dir.file("ZELK.LOG"), "0123");
    UniqueFd holder = opened(dir.file("ZELK.LOG"), host::Access::read_write);
    ASSERT_TRUE(lock_whole_file(holder.get(), LockKind::exclusive, milliseconds(0)));
    UniqueFd other = opened(dir.file("ZELK.LOG"), host::Access::read_write);
    EXPECT_EQ(write_all_at(other.get(), "AB", 2, 4).error, 0);
    char got[6] = {};
    EXPECT_EQ(host::read_at(other.get(), got, 6, 0).count, 6u);
    EXPECT_EQ(std::string(got, 6), "0123AB");
}

// A lock taken again on the same handle changes its kind instead of adding
// a second one (Windows stacks them): an exclusive lock turned shared lets
// another reader in, and one give-back frees the file.
TEST(TokenLock, ALockTakenAgainReplacesTheOneHeld)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAY"), "day");
    UniqueFd first = opened(dir.file("ZELK.DAY"), host::Access::read_write);
    UniqueFd second = opened(dir.file("ZELK.DAY"), host::Access::read);
    ASSERT_EQ(host::lock_open_file(first.get(), true), host::LockTry::locked);
    ASSERT_EQ(host::lock_open_file(first.get(), false), host::LockTry::locked);
    EXPECT_EQ(host::lock_open_file(second.get(), false), host::LockTry::locked);
    EXPECT_EQ(host::anyone_holds(second.get()), host::LockTry::held);
}

TEST(TokenLock, AnExclusiveLockOnTheBoardsDayMakesTheNextNodeTimeOut)
{
    TempDir dir;
    set_lock_wait_for_testing(milliseconds(0));
    LockedFile first = open_locked(DosPath(dir.file("ZELK.DAY")), LockKind::exclusive);
    ASSERT_EQ(first.status, LockedOpen::locked);
    EXPECT_TRUE(first.created);
    LockedFile second = open_locked(DosPath(dir.file("ZELK.DAY")), LockKind::shared);
    EXPECT_EQ(second.status, LockedOpen::timed_out);
    first.fd.reset();
    LockedFile third = open_locked(DosPath(dir.file("ZELK.DAY")), LockKind::shared);
    EXPECT_EQ(third.status, LockedOpen::locked);
    set_lock_wait_for_testing(std::nullopt);
}

// What a killed run left behind goes with the next replacement; what a
// running writer holds under its lock stays.
TEST(TokenLock, AReplacementRemovesOnlyTemporariesThatNobodyHolds)
{
    TempDir dir;
    struct Left {
        const char* name;
        host::Access access;
        int lock;  // 0 none, 1 shared, 2 exclusive
        bool stays;
    } left[] = {
        {".ZELK0000000A.TMP", host::Access::read, 0, false},
        {".ZELK0000000B.TMP", host::Access::read_write, 2, true},
        {".ZELK0000000C.TMP", host::Access::read, 1, true},
    };
    std::vector<UniqueFd> holders;
    for (const Left& l : left) {
        write_file(dir.file(l.name), "part of a file");
        holders.push_back(opened(dir.file(l.name), l.access));
        if (l.lock != 0) {
            ASSERT_EQ(host::lock_open_file(holders.back().get(), l.lock == 2), host::LockTry::locked);
        }
    }
    holders[0].reset();
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(HostPath(dir.file("BULLETIN.TXT")), ReplaceOptions{}), ReplaceStart::ready);
    ASSERT_EQ(host::write_all(replacement.fd(), "new", 3).error, 0);
    ASSERT_TRUE(replacement.commit()) << replacement.error();
    EXPECT_EQ(read_file(dir.file("BULLETIN.TXT")), "new");
    for (const Left& l : left)
        EXPECT_EQ(file_exists(dir.file(l.name)), l.stays) << l.name;
}

}  // namespace
}  // namespace zelk
