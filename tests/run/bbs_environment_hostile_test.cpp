// GT.CNF and the BBS directory as damage or a hostile hand leaves them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "run/bbs_environment.h"
#include "support/gt_environment.h"
#include "support/console_setup.h"
#include "support/scripted_backend.h"
#include "support/temp_dir.h"
#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

// The LAN folder's text, to be compared with the cases' strings.
std::optional<std::string> lan_text()
{
    const std::optional<DosPath>& lan = bbs_environment().lan_path;
    return lan ? std::optional<std::string>(lan->text) : std::nullopt;
}

using test::TempDir;
using test::write_file;

struct HostileEnvironment : ::testing::Test {
    ScriptedBackend backend;
    TempDir dir;
    void SetUp() override
    {
        set_console_backend(&backend);
        test::screen_clear_all();
        console_reset();
        bbs_environment() = BbsEnvironment{};
        // Drive G: is the folder, so the paths below do not depend on it.
        ::setenv("ZELK_DRIVE_G", dir.path().c_str(), 1);
        ::setenv("GTPATH", "G:\\", 1);
    }
    void TearDown() override
    {
        ::unsetenv("GTPATH");
        ::unsetenv("ZELK_DRIVE_G");
        set_console_backend(nullptr);
    }
    int read() { return test::take_gt_environment(); }
};

TEST_F(HostileEnvironment, TheLanLineIsReadAsTextInPiecesOf78)
{
    using namespace std::string_literals;
    const std::string v75(75, 'V');
    struct Case {
        const char* label;
        std::string cnf;
        std::optional<std::string> lan_path;
    } cases[] = {
        // A NUL ends the value, as it ends a line read by a C program.
        {"a NUL inside the value", "LR=f:\\ne\0t\\\r\n"s, "F:\\NE\\"},
        {"a NUL right after LR=", "LR=\0F:\\NET\r\n"s, std::nullopt},
        {"a NUL before LR=", "\0LR=F:\\NET\r\n"s, std::nullopt},
        // The longest value one piece holds, its line end in the next piece.
        {"a value of 75 characters", "LR=" + v75 + "\r\n", v75 + "\\"},
        {"a value of 76 characters", "LR=" + v75 + "W\r\n", v75 + "\\"},
        // A long line's pieces are lines too: one may begin with LR=.
        {"LR= at the start of a line's second piece", std::string(78, 'x') + "LR=F:\\DEEP\r\n", "F:\\DEEP\\"},
        {"LR= one place off a piece's start", std::string(77, 'x') + "LR=F:\\DEEP\r\n", std::nullopt},
        {"bytes of every value after LR=", "LR=\x01\x7F\xFF\x1B[2J\r\n", "\x01\x7F\xFF\x1B[2J\\"},
        {"only a carriage return", "LR=\r", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bbs_environment() = BbsEnvironment{};
        write_file(dir.file("GT.CNF"), c.cnf);
        EXPECT_EQ(read(), -1);
        EXPECT_EQ(lan_text(), c.lan_path);
    }
}

TEST_F(HostileEnvironment, AGtCnfThatIsNoFileCannotBeOpened)
{
    ::mkdir(dir.file("GT.CNF").c_str(), 0777);
    EXPECT_EQ(read(), 3);
    ::rmdir(dir.file("GT.CNF").c_str());
    ::symlink("GT.CNF", dir.file("GT.CNF").c_str());  // a link to itself
    EXPECT_EQ(read(), 3);
}

}  // namespace
}  // namespace zelk
