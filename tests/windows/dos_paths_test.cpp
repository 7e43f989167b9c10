// Paths as Windows writes them: drive letters, network shares, either
// separator. A DOS path is the host path itself, with no drive table.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/host_files.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;
using test::write_file;

TEST(WindowsPaths, TheRootOfAPath)
{
    struct Case {
        const char* path;
        std::size_t root;
    } cases[] = {
        {"C:\\GT\\GT.CNF", 3},      {"c:/gt/gt.cnf", 3},          {"C:GT.CNF", 2},
        {"\\GT\\GT.CNF", 1},        {"/GT/GT.CNF", 1},            {"GT\\GT.CNF", 0},
        {"\\\\SERVER\\BBS\\GT", 13}, {"//server/bbs/gt", 13},     {"\\\\SERVER/BBS\\GT", 13},
        {"\\\\SERVER\\BBS", 12},    {"\\\\SERVER", 8},            {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::root_length(c.path), c.root) << c.path;
    EXPECT_EQ(host::dos_share_length("\\\\SERVER\\BBS\\GT"), 13u);
    EXPECT_EQ(host::dos_share_length("\\GT\\"), 0u);
    EXPECT_TRUE(host::is_separator('\\'));
    EXPECT_TRUE(host::is_separator('/'));
}

TEST(WindowsPaths, ADosPathIsTheHostPathWithoutADriveTable)
{
    _putenv_s("ZELK_DRIVE_Q", "C:\\elsewhere");  // for DOS emulators on Linux; nothing here
    EXPECT_EQ(host_path(DosPath("Q:\\NOWHERE\\GT.CNF")).text, "Q:\\NOWHERE\\GT.CNF");
    _putenv_s("ZELK_DRIVE_Q", "");
    EXPECT_EQ(host_path(DosPath("\\\\NOSERVER\\NOSHARE\\GT\\GT.CNF")).text,
              "\\\\NOSERVER\\NOSHARE\\GT\\GT.CNF");
    // Written with '/', a path is the system's own with its own separator,
    // as cmd takes it when the sysop pastes it from a message.
    EXPECT_EQ(host_path(DosPath("q:/nowhere/gt.cnf")).text, "Q:\\nowhere\\gt.cnf");
    EXPECT_EQ(host_path(DosPath("//NOSERVER/NOSHARE/GT/")).text, "\\\\NOSERVER\\NOSHARE\\GT\\");
    EXPECT_EQ(host_path(DosPath("/GT/GT.CNF")).text, "\\GT\\GT.CNF");
    EXPECT_TRUE(drive_setting_ok("C:\\GT"));
    EXPECT_TRUE(drive_setting_ok("\\\\SERVER\\BBS"));
    EXPECT_FALSE(drive_setting_ok("GT"));
}

// A board's folder named with drive, backslashes and slashes mixed, in any
// case, opens the file that is there.
TEST(WindowsPaths, MixedSeparatorsFindTheFile)
{
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(std::wstring(dir.path().begin(), dir.path().end()).append(L"\\GT").c_str(), nullptr));
    write_file(dir.file("GT/GT.CNF"), "config");
    std::string dos = dir.path();
    for (char& c : dos)
        if (c == '/')
            c = '\\';
    ASSERT_GE(host::root_length(dos), 3u) << dos;
    for (const std::string& path : {dos + "\\GT\\GT.CNF", dos + "/gt\\gt.cnf", dir.path() + "\\GT/GT.CNF"}) {
        OpenResult opened = open_dos_file(DosPath(path));
        ASSERT_TRUE(opened.ok()) << path << ": " << opened.error;
        char text[6] = {};
        EXPECT_EQ(host::read_at(opened.fd.get(), text, 6, 0).count, 6u);
        EXPECT_EQ(std::string(text, 6), "config") << path;
    }
}

}  // namespace
}  // namespace zelk
