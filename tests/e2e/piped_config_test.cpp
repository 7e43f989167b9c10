// zelk CONFIG with its keys from a pipe, as a sysop's script types them:
// a save that fails ends the run there, with its own exit code and the
// reason on standard error; only keys that end before S are "ran out".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "config/config_record.h"
#include "support/board.h"
#include "support/child_setup.h"

namespace zelk::test {
namespace {

struct PipedConfig : ::testing::Test {
    Board board;
    std::string copy;  // the program file before the run

    void SetUp() override
    {
        board.gt_cnf("BN=Test\r\n");
        ConfigRecord config = default_config();
        std::strcpy(config.bbs_name, "Old Name");
        board.install(config);
        copy = board.read("zelk");
    }
};

TEST_F(PipedConfig, AFailedSaveEndsWithItsOwnCodeAndSaysWhy)
{
    struct Case {
        const char* what;
        std::function<std::optional<std::string>(Board&)> arrange;  // why it cannot run here
        const char* reason;
    };
    const Case cases[] = {
        {"a read-only copy",
         [](Board& b) -> std::optional<std::string> {
             ::chmod(b.program().c_str(), 0555);
             return std::nullopt;
         },
         "the program file is read-only"},
        {"root's copy run by the BBS's user",
         [](Board& b) -> std::optional<std::string> {
             if (auto why = needs_root())
                 return why;
             if (::access("/usr/bin/setpriv", X_OK) != 0)
                 return std::string("setpriv is needed to run the copy as another user");
             ::chmod(b.root().c_str(), 0755);
             ::chmod(b.program().c_str(), 0755);
             ::chmod(b.file("GT.CNF").c_str(), 0644);
             b.launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
             return std::nullopt;
         },
         "the program file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board& b = board;
        b.launcher.clear();
        ::chmod(b.program().c_str(), 0755);
        if (auto why = c.arrange(b)) {
            std::printf("skipped: %s: %s\n", c.what, why->c_str());
            continue;
        }
        // Keys after S are never read: the run ends at the failure.
        RunResult run = b.run({"CONFIG"}, {}, std::string("1New Name\rS\x1by"));
        EXPECT_EQ(run.exit_code, 4);
        EXPECT_EQ(run.err, "zelk: the save (S) failed, nothing was saved: " + b.root() + "/zelk: " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(b.read("zelk"), copy);
    }
}

// The keys that end before S, and those that save: the words and codes
// of each end.
TEST_F(PipedConfig, OnlyKeysThatEndBeforeTheSaveRanOut)
{
    RunResult ran_out = board.run({"CONFIG"}, {}, std::string("1New Name\r"));
    EXPECT_EQ(ran_out.exit_code, 2);
    EXPECT_EQ(ran_out.err, "zelk: the keys from standard input ran out before the save (S): nothing was saved\n");
    EXPECT_EQ(board.read("zelk"), copy);

    RunResult saved = board.run({"CONFIG"}, {}, std::string("1New Name\rS"));
    EXPECT_EQ(saved.exit_code, 0);
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(board.stored_config().bbs_name, std::string("New Name"));
}

}  // namespace
}  // namespace zelk::test
