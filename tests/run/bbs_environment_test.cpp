/*
 * Checks that the BBS folder comes from GTPATH and the LAN folder from the LR= line of the GT.CNF
 * in it. A test sets or unsets the variable, writes a GT.CNF or leaves it out, and calls read(),
 * which gives -1 once the file was read and 3 when the variable or the file is missing. Results
 * land in the shared bbs_environment(), so the fixture empties it before each test.
 */
#include "run/bbs_environment.h"
#include "support/gt_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "dos/dos_text.h"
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

struct Environment : ::testing::Test {
    ScriptedBackend backend;
    void SetUp() override
    {
        set_console_backend(&backend);
        test::screen_clear_all();
        console_reset();
        bbs_environment() = BbsEnvironment{};
    }
    void TearDown() override
    {
        ::unsetenv("GTPATH");
        // The backend is a member of this fixture and dies with it, so the console must let go of
        // its address first.
        set_console_backend(nullptr);
    }
    int read() { return test::take_gt_environment(); }
};

std::string upper(std::string s)
{
    upper_case(s);
    return s;
}

TEST_F(Environment, GtDirIsUpperCasedWithOneTrailingSeparator)
{
    // A GTPATH that is set but empty is not a missing one: it gives a lone separator. A slash at
    // the end counts as a separator too, so no backslash follows it.
    struct Case {
        const char* gtpath;
        const char* gt_dir;
    } cases[] = {{"C:\\GT", "C:\\GT\\"}, {"c:\\gt\\", "C:\\GT\\"}, {"", "\\"}, {"/srv/bbs/gt/", "/SRV/BBS/GT/"}};
    for (const Case& c : cases) {
        ::setenv("GTPATH", c.gtpath, 1);
        EXPECT_EQ(read(), 3) << c.gtpath;  // there is no GT.CNF there
        GtEnvironmentRead found = find_gt_environment();
        EXPECT_EQ(found.status, GtEnvironmentStatus::gt_cnf_unopened);
        EXPECT_EQ(found.environment.gt_dir.text, c.gt_dir);
    }
}

TEST_F(Environment, LanPathFromTheFirstLrLine)
{
    struct Case {
        const char* cnf;
        std::optional<std::string> lan_path;
    } cases[] = {
        {"NAME=x\r\nlr=f:\\net\r\n", "F:\\NET\\"},
        {"LR=F:\\NET\\\r\nLR=G:\\OTHER\\\r\n", "F:\\NET\\"},
        {"LR=\r\n", std::nullopt},
        {"A=1\r\nLR=", std::nullopt},
        {"LR=\\NET\\\r\n", std::nullopt},
        {"LR=/srv/net\r\n", "/SRV/NET\\"},
        {"LR=/srv/net/\r\n", "/SRV/NET/"},
        {"LR=f:\\net \r\n", "F:\\NET \\"},
        {"XLR=F:\\NET\r\n", std::nullopt},
        {"", std::nullopt},
        {"LR=F:\\NET\n", "F:\\NET\\"},
    };
    TempDir dir;
    ::setenv("GTPATH", dir.path().c_str(), 1);
    for (const Case& c : cases) {
        write_file(dir.file("gt.cnf"), c.cnf);
        // Without this, a LAN folder left by the case before could show up in a case that expects
        // none.
        bbs_environment() = BbsEnvironment{};
        EXPECT_EQ(read(), -1) << c.cnf;
        EXPECT_EQ(lan_text(), c.lan_path) << c.cnf;
        EXPECT_EQ(bbs_environment().gt_dir.text, upper(dir.path()) + "\\");
    }
}

TEST_F(Environment, LrInsideALongLineCountsAsALineOfItsOwn)
{
    // Lines are read 78 characters at a time; a piece that begins with LR=
    // is examined like a line.
    TempDir dir;
    ::setenv("GTPATH", dir.path().c_str(), 1);
    // The 78 fillers use up the first piece exactly, so LR= opens the second one.
    write_file(dir.file("GT.CNF"), std::string(78, 'x') + "LR=H:\\\r\n");
    EXPECT_EQ(read(), -1);
    EXPECT_EQ(lan_text(), std::optional<std::string>("H:\\"));
}

TEST_F(Environment, MissingGtPathEndsWithCode3BeforeAnyScreen)
{
    ::unsetenv("GTPATH");
    ::testing::internal::CaptureStdout();
    int code = read();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 3);
    EXPECT_EQ(out, "\nGTPATH Environment Variable Not Set\n");
    EXPECT_EQ(screen_cell(1, 1).ch, ' ');
}

TEST_F(Environment, MissingGtCnfIsReportedInRedOnTheConsole)
{
    ::setenv("GTPATH", "/nonexistent/bbs", 1);
    EXPECT_EQ(read(), 3);
    // The folder is shown in capitals with a backslash before the file name, from column 1 of row
    // 2; attribute 0x04 is red on black.
    std::string expected = "Unable To Open /NONEXISTENT/BBS\\GT.CNF";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(screen_cell(static_cast<int>(1 + i), 2).ch, static_cast<unsigned char>(expected[i]));
        EXPECT_EQ(screen_cell(static_cast<int>(1 + i), 2).attr, 0x04);
    }
}

}  // namespace
}  // namespace zelk
