// Reparse points that stand for another name (symbolic links, junctions)
// are links to the file layer, as POSIX links are.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/host_files.h"

#include "support/no_link_open.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;
using test::write_file;

// Widens byte by byte, so the path must be plain ASCII.
std::wstring wide_path(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// A symbolic link made where the system lets us; false, with the reason
// printed, where it does not.
bool made_link(const std::string& link, const std::string& target, bool folder)
{
    // Windows keeps file and folder links apart, so the kind of target has to be given when the
    // link is made.
    DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged create
    if (!CreateSymbolicLinkW(wide_path(link).c_str(), wide_path(target).c_str(), flags))
        return false;
    DWORD attributes = GetFileAttributesW(wide_path(link).c_str());
    // Opens the link itself and not its target; the backup flag is needed to get a handle on a
    // folder. True is returned only if what was made really carries the reparse attribute, so the
    // tests do not run on something else.
    HANDLE looked = CreateFileW(wide_path(link).c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    bool reparse = looked != INVALID_HANDLE_VALUE && GetFileInformationByHandle(looked, &info) &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (looked != INVALID_HANDLE_VALUE)
        CloseHandle(looked);
    static_cast<void>(attributes);
    return reparse;
}

// One link seen through each call: opening it as a file fails with ELOOP, both by path and within
// a folder, while its state says link and open_entry gives a handle from which its text can be
// read.
TEST(WindowsLinks, ALinkIsRefusedWhereNoLinkMayBeFollowed)
{
    TempDir dir;
    write_file(dir.file("TARGET.TXT"), "target");
    // Making links can need a right that the account lacks, so this is a skip and not a failure.
    if (!made_link(dir.file("LINK.TXT"), dir.file("TARGET.TXT"), false))
        GTEST_SKIP() << "this system makes no symbolic link here (error " << GetLastError() << ")";
    EXPECT_EQ(test::open_no_link_for_reading(dir.file("LINK.TXT")).error, ELOOP);
    OpenResult root = host::open_root(HostPath(dir.path() + "/"));
    ASSERT_TRUE(root.ok()) << root.error;
    StateResult named = host::state_in(root.fd.get(), "LINK.TXT");
    ASSERT_TRUE(named.ok()) << named.error;
    EXPECT_EQ(named.state.kind, FileKind::link);
    host::Entry entry = host::open_entry(root.fd.get(), "LINK.TXT");
    ASSERT_EQ(entry.error, 0);
    host::LinkText text = host::read_link(entry.fd.get());
    EXPECT_EQ(text.error, 0);
    // Only the name is looked for, as the link was made with the target's full path.
    EXPECT_NE(text.text.find("TARGET.TXT"), std::string::npos) << text.text;
    EXPECT_EQ(host::open_in(root.fd.get(), "LINK.TXT", host::OpenRequest{}).error, ELOOP);
    // A link is deleted itself, never what it points to.
    EXPECT_EQ(host::remove_file(host_path(DosPath(dir.file("LINK.TXT")))).error, 0);
    EXPECT_TRUE(test::file_exists(dir.file("TARGET.TXT")));
}

// A link to a folder carries the directory attribute as well, and must still be reported as a link
// and not as a folder.
TEST(WindowsLinks, AFolderLinkIsALinkToo)
{
    TempDir dir;
    // The target must be a real folder, to match the folder flag that made_link passes.
    ASSERT_TRUE(CreateDirectoryW(wide_path(dir.file("REAL")).c_str(), nullptr));
    if (!made_link(dir.file("LINKED"), dir.file("REAL"), true))
        GTEST_SKIP() << "this system makes no folder link here (error " << GetLastError() << ")";
    OpenResult root = host::open_root(HostPath(dir.path() + "/"));
    ASSERT_TRUE(root.ok()) << root.error;
    StateResult named = host::state_in(root.fd.get(), "LINKED");
    ASSERT_TRUE(named.ok()) << named.error;
    EXPECT_EQ(named.state.kind, FileKind::link);
}

}  // namespace
}  // namespace zelk
