#include "dos/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;
using test::write_file;

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

TEST(HostPath, FindsExistingComponentsIgnoringCaseAndKeepsNewNamesAsGiven)
{
    TempDir dir;
    ::mkdir(dir.file("Gt").c_str(), 0777);
    ::mkdir(dir.file("Gt/net").c_str(), 0777);
    write_file(dir.file("Gt/gt.cnf"), "x");

    struct Case {
        std::string dos;
        std::string host;
    } cases[] = {
        {dir.path() + "/GT/GT.CNF", dir.path() + "/Gt/gt.cnf"},
        {dir.path() + "\\GT\\GT.CNF", dir.path() + "/Gt/gt.cnf"},
        {dir.path() + "/gt\\NET\\ZELK.DAT", dir.path() + "/Gt/net/ZELK.DAT"},
        {dir.path() + "/GT/NET/", dir.path() + "/Gt/net/"},
        {dir.path() + "//GT//GT.CNF", dir.path() + "/Gt/gt.cnf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_path(DosPath(c.dos)).text, c.host) << c.dos;

    // The whole directory upper-cased, as the program holds it, still finds the file
    // as long as the components exist in some case.
    EXPECT_EQ(host_path(DosPath(upper(dir.path()) + "/GT/GT.CNF")).text, dir.path() + "/Gt/gt.cnf");
}

TEST(HostPath, DriveLettersGoThroughTheDriveTable)
{
    TempDir dir;
    ::mkdir(dir.file("net").c_str(), 0777);
    write_file(dir.file("net/user.ctl"), "x");
    ::setenv("ZELK_DRIVE_F", dir.path().c_str(), 1);
    EXPECT_EQ(host_path(DosPath("F:\\NET\\USER.CTL")).text, dir.path() + "/net/user.ctl");
    EXPECT_EQ(host_path(DosPath("f:\\NET\\USER.CTL")).text, dir.path() + "/net/user.ctl");
    ::unsetenv("ZELK_DRIVE_F");
    // Without a mapping nothing may be opened or created in the current folder.
    EXPECT_EQ(host_path(DosPath("F:\\NET\\USER.CTL")).text, "");
    EXPECT_EQ(open_locked(DosPath("F:\\NET\\ZELK.DAT"), LockKind::exclusive).status, LockedOpen::failed);
    EXPECT_FALSE(open_dos_file(DosPath("Q:\\GT.CNF")).ok());
}

TEST(HostPath, LongPathsAreNotCut)
{
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 12; ++i) {
        deep += "/directory" + std::to_string(i);
        ::mkdir(deep.c_str(), 0777);
    }
    write_file(deep + "/ZELK.DAT", "x");
    ASSERT_GT(deep.size(), 120u);
    EXPECT_EQ(host_path(DosPath(upper(deep) + "\\ZELK.DAT")).text, deep + "/ZELK.DAT");
}

// A host path (the program's own file) is named as it is: a backslash or a
// drive-like "C:" in a host name is part of the name, where the same text as
// a DOS path would be a separator or a drive.
TEST(Diagnostics, AHostPathIsShownAsItIsAndADosPathAsItMaps)
{
    TempDir dir;
    take_diagnostics();
    std::string odd = dir.file("C:\\zelk");
    diagnose_file("cannot read", HostPath(odd), ENOENT);
    diagnose_file("cannot read", DosPath(dir.file("SUB\\ZELK.DAT")));
    EXPECT_EQ(shown_host_path(HostPath(odd)), odd);
    std::vector<std::string> lines = take_diagnostics();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "zelk: cannot read: " + odd + ": " + std::strerror(ENOENT));
    EXPECT_EQ(lines[1], "zelk: cannot read: " + dir.file("SUB/ZELK.DAT"));
}

}  // namespace
}  // namespace zelk
