#include "run/caller_name.h"

#include <gtest/gtest.h>

#include <cstring>

#include "run/bbs_environment.h"
#include "support/temp_dir.h"
#include "window/console.h"
#include "window/program_exit.h"
#include "window/scripted_backend.h"

namespace zelk {
namespace {

struct CallerName : ::testing::Test {
    test::TempDir dir;
    ScriptedBackend backend;
    void SetUp() override
    {
        set_console_backend(&backend);
        screen_clear_all();
        console_reset();
        bbs_environment().gt_dir = dir.path() + "/";
    }
    void TearDown() override { set_console_backend(nullptr); }
};

TEST_F(CallerName, FirstAndLastNameAfterTheFirstBlankWithinThirtyCharacters)
{
    std::string f15(15, 'F'), l20(20, 'L'), f29(29, 'F'), f35(35, 'F');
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
    };
    for (const Case& c : cases) {
        test::write_file(dir.file("GTUSER.BBS"), c.file);
        char name[caller_name_size];
        std::memset(name, 'x', sizeof name);
        read_caller_name(name);
        EXPECT_EQ(std::string(name), c.name) << c.file;
    }
}

TEST_F(CallerName, AnUnopenableFileEndsWithCode1InARedWindow)
{
    char name[caller_name_size];
    int code = run_to_exit([&] { read_caller_name(name); });
    EXPECT_EQ(code, 1);
    // Red window with a white double border at columns 20-61, rows 5-11.
    EXPECT_EQ(screen_cell(20, 5).ch, 0xC9);
    EXPECT_EQ(screen_cell(20, 5).attr, 0x4F);
    EXPECT_EQ(screen_cell(61, 11).ch, 0xBC);
    std::string title = "Unable to Open";
    // 14 characters, count 13: inside cell 14, screen column 34.
    for (std::size_t i = 0; i < title.size(); ++i) {
        EXPECT_EQ(screen_cell(34 + static_cast<int>(i), 6).ch, static_cast<unsigned char>(title[i]));
        EXPECT_EQ(screen_cell(34 + static_cast<int>(i), 6).attr, 0x4E);
    }
    EXPECT_EQ(screen_cell(33, 6).attr, 0x4F);  // the inside stays white on red
    // Black blocks of the shadow: columns 62-63 from row 6, row 12 from column 25.
    EXPECT_EQ(screen_cell(62, 6).ch, 0xDB);
    EXPECT_EQ(screen_cell(62, 6).attr, 0x00);
    EXPECT_EQ(screen_cell(62, 5).ch, ' ');
    EXPECT_EQ(screen_cell(25, 12).ch, 0xDB);
    EXPECT_EQ(screen_cell(24, 12).ch, ' ');
}

}  // namespace
}  // namespace zelk
