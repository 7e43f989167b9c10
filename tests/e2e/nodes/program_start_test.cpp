// A node starts the shared program while another saves it (the sysop's
// configuration screen, a change of day): the start must never meet "Text
// file busy", which the kernel gives to an exec of a file that something
// still has open for writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/config_storage.h"
#include "support/board.h"

namespace zelk::test {
namespace {

TEST(ProgramStart, NoStartMeetsTextFileBusyDuringSaves)
{
    Board board;
    board.gt_cnf("\r\n");
    board.install(default_config());
    const std::string program = board.program();

    // The saves come from another process: a process that starts programs
    // while it has a file open for writing hands that file to each child
    // until its exec, and would make the busy file itself.
    std::fflush(stdout);
    pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        int failed = 0;
        for (int i = 0; i < 300; ++i) {
            ConfigRecord edited = default_config();
            std::snprintf(edited.bbs_name, sizeof edited.bbs_name, "Save %d", i);
            if (!save_config(edited, HostPath(program)).ok)
                ++failed;
        }
        ::_exit(failed == 0 ? 0 : 1);
    }

    int starts = 0, busy = 0, other_failures = 0;
    std::string first_failure;
    char version[] = "--version";
    char* argv[] = {const_cast<char*>(program.c_str()), version, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (;;) {
        int status = 0;
        bool saving = ::waitpid(saver, &status, WNOHANG) == 0;
        pid_t pid = -1;
        int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, nullptr);
        ++starts;
        if (spawned == ETXTBSY) {
            ++busy;
        } else if (spawned != 0) {
            ++other_failures;
            first_failure = std::strerror(spawned);
        } else {
            int code = 0;
            ::waitpid(pid, &code, 0);
            if (!WIFEXITED(code) || WEXITSTATUS(code) != 0) {
                ++other_failures;
                first_failure = "exit status " + std::to_string(code);
            }
        }
        if (!saving) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(busy, 0) << "of " << starts << " starts";
    EXPECT_EQ(other_failures, 0) << first_failure;
    EXPECT_STREQ(board.stored_config().bbs_name, "Save 299");
}

}  // namespace
}  // namespace zelk::test
