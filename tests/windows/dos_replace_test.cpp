// Files replaced whole on Windows: through a temporary moved over the old
// file, the old one kept whole when the move cannot be made; and the
// program's own file replaced while it runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/host_system.h"
#include "dos/windows/set_aside.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::names_in;
using test::read_file;
using test::TempDir;
using test::write_file;

std::wstring wide_path(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// Another program holds the file open without letting it be deleted (an
// editor, a backup): the move fails, the old contents stay under the name,
// and the temporary goes.
TEST(WindowsReplace, AMoveRefusedKeepsTheOldFile)
{
    TempDir dir;
    write_file(dir.file("BULLETIN.TXT"), "old text");
    HANDLE other = CreateFileW(wide_path(dir.file("BULLETIN.TXT")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(HostPath(dir.file("BULLETIN.TXT")), ReplaceOptions{}), ReplaceStart::ready);
    ASSERT_EQ(host::write_all(replacement.fd(), "new text", 8).error, 0);
    EXPECT_FALSE(replacement.commit());
    EXPECT_NE(replacement.error(), 0);
    CloseHandle(other);
    EXPECT_EQ(read_file(dir.file("BULLETIN.TXT")), "old text");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"BULLETIN.TXT"});
}

// A read-only file is not got round by setting it aside.
TEST(WindowsReplace, AReadOnlyTargetIsLeftAlone)
{
    TempDir dir;
    write_file(dir.file("ZELK.EXE"), "program");
    ASSERT_TRUE(SetFileAttributesW(wide_path(dir.file("ZELK.EXE")).c_str(), FILE_ATTRIBUTE_READONLY));
    ReplaceOptions options;
    options.root_respects_read_only = true;
    FileReplacement replacement;
    ReplaceStart start = replacement.begin(HostPath(dir.file("ZELK.EXE")), options);
    if (start == ReplaceStart::ready) {
        ASSERT_EQ(host::write_all(replacement.fd(), "changed", 7).error, 0);
        EXPECT_FALSE(replacement.commit());
    } else {
        EXPECT_EQ(start, ReplaceStart::not_writable);
    }
    SetFileAttributesW(wide_path(dir.file("ZELK.EXE")).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(dir.file("ZELK.EXE")), "program");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"ZELK.EXE"});
}

// A process started (and held suspended) from a copy of this test program:
// its file is a running program's, which the system will not replace.
struct RunningCopy {
    PROCESS_INFORMATION process{};
    bool started = false;
    explicit RunningCopy(const std::string& path)
    {
        std::wstring program = wide_path(path);
        std::wstring command = L"\"" + program + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 nullptr, &startup, &process) != 0;
    }
    void stop()
    {
        if (!started)
            return;
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        started = false;
    }
    ~RunningCopy() { stop(); }
};

TEST(WindowsReplace, TheRunningProgramsFileIsSetAsideAndRemovedAtALaterStart)
{
    TempDir dir;
    std::string program = dir.file("ZELK.EXE");
    ASSERT_TRUE(CopyFileW(wide_path(host::running_program_file().text).c_str(), wide_path(program).c_str(), FALSE));
    RunningCopy running(program);
    ASSERT_TRUE(running.started) << GetLastError();
    ASSERT_FALSE(DeleteFileW(wide_path(program).c_str())) << "the system lets a running program's file go";

    ReplaceOptions options;
    options.keep_times = true;
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(HostPath(program), options), ReplaceStart::ready);
    ASSERT_EQ(host::write_all(replacement.fd(), "settings saved", 14).error, 0);
    ASSERT_TRUE(replacement.commit()) << replacement.error();
    EXPECT_EQ(read_file(program), "settings saved");
    std::set<std::string> names = names_in(dir.path());
    ASSERT_EQ(names.size(), 2u);
    std::string aside = *std::next(names.begin());
    EXPECT_EQ(aside.rfind("ZELK.EXE.old-", 0), 0u) << aside;

    // While the old program still runs, its copy stays.
    host::remove_set_aside_program_files(HostPath(program));
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
    running.stop();
    host::remove_set_aside_program_files(HostPath(program));
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"ZELK.EXE"});
    EXPECT_EQ(read_file(program), "settings saved");
}

// Only the program's own set-aside copies go: not another program's, nor a
// name that merely begins alike.
TEST(WindowsReplace, OnlyTheProgramsOwnCopiesAreRemoved)
{
    TempDir dir;
    for (const char* name : {"ZELK.EXE", "ZELK.EXE.old-12-0", "zelk.exe.OLD-7-3", "ZELK.EXE.old-notes", "OTHER.EXE.old-1-0"})
        write_file(dir.file(name), "x");
    host::remove_set_aside_program_files(HostPath(dir.file("ZELK.EXE")));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"ZELK.EXE", "ZELK.EXE.old-notes", "OTHER.EXE.old-1-0"}));
}

// A network folder's replies to the moves of a set-aside: the call numbered
// `lying` makes its move and reports it failed, the one numbered `failing`
// fails for real; the others are the system's.
int move_calls = 0, lying = 0, failing = 0;
BOOL WINAPI unreliable_move(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    ++move_calls;
    if (move_calls == failing) {
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    BOOL done = MoveFileExW(from, to, flags);
    if (done && move_calls == lying) {
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    return done;
}

// Whatever a reply says, the name ends up with the new file or the old
// one, never with neither, and no set-aside copy stays behind.
TEST(WindowsReplace, ASetAsideWhoseRepliesAreLostOrFalseKeepsTheName)
{
    const struct {
        const char* what;
        int lying, failing;
        int error;  // 0: replaced
        const char* left;
    } cases[] = {
        {"every reply true", 0, 0, 0, "new text"},
        {"the old file's move aside reported failed", 1, 0, 0, "new text"},
        {"the new file's move in reported failed", 2, 0, 0, "new text"},
        {"the old file's move aside failing", 0, 1, ENOENT, "old text"},
        {"the new file's move in failing", 0, 2, ENOENT, "old text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("BULLETIN.TXT"), "old text");
        write_file(dir.file("BULLETIN.NEW"), "new text");
        OpenResult folder = host::open_root(HostPath(dir.path() + "/"));
        ASSERT_TRUE(folder.ok()) << folder.error;
        move_calls = 0;
        lying = c.lying;
        failing = c.failing;
        int error = host::replace_setting_aside(wide_path(dir.file("BULLETIN.NEW")), folder.fd.get(), "BULLETIN.TXT",
                                                unreliable_move)
                        .error;
        EXPECT_EQ(error != 0, c.error != 0) << error;
        EXPECT_EQ(read_file(dir.file("BULLETIN.TXT")), c.left);
        std::set<std::string> names = names_in(dir.path());
        names.erase("BULLETIN.NEW");  // the replacement's own to remove on a failure
        EXPECT_EQ(names, std::set<std::string>{"BULLETIN.TXT"});
    }
}

}  // namespace
}  // namespace zelk
