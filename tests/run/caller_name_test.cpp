/*
 * Checks how the caller's name is cut out of GTUSER.BBS and how a failure to open that file is
 * shown. read_caller_name gives either a name or a failure that holds the path it tried, and that
 * failure is what show_caller_file_problem draws. Each test has its own temporary folder, so the
 * file exists only where the test wrote it.
 */
#include "run/caller_name.h"

#include <gtest/gtest.h>

#include <string>

#include "run/daily_screens.h"
#include "support/console_setup.h"
#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "support/temp_dir.h"
#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

struct CallerNameFile : ::testing::Test {
    test::TempDir dir;
    ScriptedBackend backend;
    void SetUp() override
    {
        set_console_backend(&backend);
        test::screen_clear_all();
        console_reset();
    }
    void TearDown() override { set_console_backend(nullptr); }
    // The slash at the end is needed: the file name is joined straight onto this text.
    std::string gt_dir() const { return dir.path() + "/"; }
};

TEST_F(CallerNameFile, FirstAndLastNameAfterTheFirstBlankWithinThirtyCharacters)
{
    std::string f15(15, 'F'), l20(20, 'L'), f29(29, 'F'), f35(35, 'F');
    // The name has room for 30 characters. With 15 F's and a blank, 14 of the 20 L's fit; a first
    // name of 35 is cut to 29, which leaves room for the blank alone. The joining blank stays when
    // no last name follows, so an empty file, which still counts as opened, gives a single blank.
    struct Case {
        std::string file;
        std::string name;
    } cases[] = {
        {"1 JOHN SMITH 2400", "JOHN SMITH"},
        {"1 JOHN ;X", "JOHN"},
        {"1 JOHN", "JOHN "},
        {"", " "},
        {"NOBLANKSATALL", " "},
        {"1 " + f15 + " " + l20 + " 2400", f15 + " " + l20.substr(0, 14)},
        {"1 " + f29 + " SMITH", f29 + " "},
        {"1 " + f35 + " SMITH", f29 + " "},
        {"1 JOHN SMITH\r\n", "JOHN SMITH\n"},  // a line end is part of a field
        {"1  SMITH", " SMITH"},
        {"7 Ann O'Neil 9600", "Ann O'Neil"},
        {std::string("1 JO\0HN SMITH", 13), "JO"},  // a NUL ends the name, as in any C string
    };
    for (const Case& c : cases) {
        test::write_file(dir.file("GTUSER.BBS"), c.file);
        zelk::CallerName read = read_caller_name(DosPath(gt_dir()));
        ASSERT_TRUE(read.opened) << c.file;
        EXPECT_EQ(read.name, c.name) << c.file;
    }
}

TEST_F(CallerNameFile, AnUnopenableFileEndsWithCode1InARedWindow)
{
    zelk::CallerName read = read_caller_name(DosPath(gt_dir()));
    ASSERT_FALSE(read.opened);
    EXPECT_EQ(read.failure.dos_path.text, gt_dir() + "GTUSER.BBS");
    show_caller_file_problem(read.failure);

    // A red window with a white double frame at columns 20-61, rows 5-11,
    // its black shadow, the headline in yellow and the path below it.
    test::Picture p = test::Picture::over_screen();
    p.frame(20, 5, 61, 11, 2, 0x4F);
    p.fill(62, 6, 63, 12, 0xDB, 0x00);
    p.fill(25, 12, 61, 12, 0xDB, 0x00);
    const std::string path = read.failure.dos_path.text;
    // The window is 40 columns wide inside, and a longer path would make the centring below go
    // negative. A path of 30 characters starts at column 21 + 5 = 26.
    ASSERT_LE(path.size(), 40u) << "the temporary folder's name is too long for the window";
    p.text(21 + (40 - 14) / 2, 6, "Unable to Open", 0x4E);
    p.text(21 + (40 - static_cast<int>(path.size())) / 2, 8, path, 0x4E);
    EXPECT_TRUE(test::screen_is(test::cleared_screen(), p));
}

}  // namespace
}  // namespace zelk
