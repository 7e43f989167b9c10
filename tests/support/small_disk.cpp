/*
 * Runs a test body in a forked child that sees a size-limited tmpfs over a folder, and fills such
 * a disk on request. If the mount cannot be set up, the child writes the reason into a pipe and
 * exits with 77. Otherwise its exit code says whether the body added test failures, which the
 * parent turns into one failed expectation.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelk::test {
namespace {

// Counts the failed parts of the running test, so it needs one to be running. The forked child
// inherits earlier failures, hence the comparison of before and after.
int failures_so_far()
{
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int count = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        count += result->GetTestPartResult(i).failed() ? 1 : 0;
    return count;
}

}  // namespace

std::optional<std::string> on_small_tmpfs(const std::string& folder, std::size_t bytes,
                                          const std::function<void()>& body)
{
    if (::geteuid() != 0)
        return "mounting a small tmpfs needs root";
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    // Text still buffered at the fork would be printed by both processes.
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        auto refuse = [&](const char* what) {
            std::string text = std::string(what) + ": " + std::strerror(errno);
            if (::write(report[1], text.data(), text.size()) < 0) {
            }
            ::_exit(77);
        };
        if (::unshare(CLONE_NEWNS) != 0)
            refuse("cannot make a private mount namespace");
        // A new namespace can still share mount events with the old one; without this the tmpfs
        // could show up outside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            refuse("cannot make the mounts private");
        std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=4096,mode=0777";
        if (::mount("zelk-small", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            refuse("cannot mount a tmpfs");
        ::close(report[1]);
        int before = failures_so_far();
        body();
        ::umount2(folder.c_str(), MNT_DETACH);
        // _exit does not flush stdio, so the child's failure messages would be lost without this.
        std::fflush(stdout);
        ::_exit(failures_so_far() > before ? 1 : 0);
    }
    ::close(report[1]);
    char text[512];
    // Returns 0 bytes once the child has mounted and closed its end; this needs the parent's own
    // write end closed first.
    ssize_t n = ::read(report[0], text, sizeof text);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::string(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the part on the small disk failed (see above)";
    return std::nullopt;
}

void fill_file_system(const std::string& folder, const std::string& name)
{
    int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << folder;
    std::string chunk(65536, 'f');
    // A failed or short write moves on to half the size, 65536, 32768 and so on down to 1, so the
    // last gaps are filled too.
    for (std::size_t size = chunk.size(); size > 0; size /= 2)
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(fd);
}

}  // namespace zelk::test
