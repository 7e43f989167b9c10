#include "dos/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "dos/host_files.h"
#include "support/dos_text.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::ascii_upper;
using test::TempDir;
using test::write_file;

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
    EXPECT_EQ(host_path(DosPath(ascii_upper(dir.path()) + "/GT/GT.CNF")).text, dir.path() + "/Gt/gt.cnf");
}

// A folder is read for names once, and read again once the run itself has
// made, renamed or removed a name: the next lookup of a DOS name finds the
// name as the folder now holds it.
TEST(HostPath, ANameTheRunChangesIsFoundAsItNowIsByTheNextLookup)
{
    TempDir dir;
    write_file(dir.file("old.src"), "x");
    write_file(dir.file("gone.dat"), "x");
    OpenResult folder = host::open_root(HostPath(dir.path() + "/"));
    ASSERT_TRUE(folder.ok());
    const int at = folder.fd.get();
    auto make = [at](const char* name) {
        host::OpenRequest request;
        request.access = host::Access::read_write;
        request.create = true;
        return host::open_in(at, name, request).error;
    };

    struct Case {
        const char* what;
        std::string dos;
        std::string before;  // the host name before the change
        std::function<int()> change;
        std::string after;
    } cases[] = {
        {"made", "MADE.TXT", "MADE.TXT", [&] { return make("made.txt"); }, "made.txt"},
        {"renamed", "NEW.DAT", "NEW.DAT", [&] { return host::rename_in(at, "old.src", at, "New.Dat").error; }, "New.Dat"},
        {"removed", "GONE.DAT", "gone.dat", [&] { return host::remove_in(at, "gone.dat").error; }, "GONE.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host_path(DosPath(dir.path() + "/" + c.dos)).text, dir.path() + "/" + c.before);
        ASSERT_EQ(c.change(), 0);
        EXPECT_EQ(host_path(DosPath(dir.path() + "/" + c.dos)).text, dir.path() + "/" + c.after);
    }
}

// Another program's changes to a folder: a name it made is found at once
// (a name missing from the names known is looked for in the folder again),
// a name it removed is forgotten once what was read of the folder is older
// than folder_memory_span, as the configuration screens stay open for
// minutes while the sysop works on the board in a shell.
TEST(HostPath, NamesAnotherProgramMakesAreFoundAtOnceAndThoseItRemovesAreForgottenSoon)
{
    TempDir dir;
    write_file(dir.file("Gone.txt"), "x");
    EXPECT_EQ(host_path(DosPath(dir.path() + "/LATER.TXT")).text, dir.path() + "/LATER.TXT");
    write_file(dir.file("later.txt"), "x");
    EXPECT_EQ(host_path(DosPath(dir.path() + "/LATER.TXT")).text, dir.path() + "/later.txt");

    EXPECT_EQ(host_path(DosPath(dir.path() + "/GONE.TXT")).text, dir.path() + "/Gone.txt");
    ASSERT_EQ(::unlink(dir.file("Gone.txt").c_str()), 0);
    std::this_thread::sleep_for(folder_memory_span + std::chrono::milliseconds(100));
    EXPECT_EQ(host_path(DosPath(dir.path() + "/GONE.TXT")).text, dir.path() + "/GONE.TXT");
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
    EXPECT_EQ(host_path(DosPath(ascii_upper(deep) + "\\ZELK.DAT")).text, deep + "/ZELK.DAT");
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
