// Owners and rights as the rules for board files meet them on Windows: a
// folder's access list says whether strangers may put names in it, and a
// folder the walk of a path holds cannot be renamed from under it.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/host_rights.h"
#include "dos/windows/access_list.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;
using test::write_file;

// Each byte becomes one wide character with no decoding, so the result names the same file only
// while the path is plain ASCII.
std::wstring wide_path(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// The lists are made by hand and judged without touching the disk, so the outcome does not depend
// on the account or file system the test runs under.
TEST(WindowsRights, StrangersMayAddWhereTheListGrantsSomeoneOutsideTheBoardANewName)
{
    using host::AccessEntry;
    // These rights let someone list and pass through the folder but put nothing in it. Rows that
    // add one more right to them turn on that one bit alone.
    const std::uint32_t read = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
    struct Case {
        const char* what;
        // Kept apart from `entries` because Windows takes a missing list and an empty one as
        // opposites: the first grants everything, the second nothing.
        bool has_list;
        std::vector<AccessEntry> entries;
        bool strangers;
    };
    // The values of an entry, in order: whether it grants (false denies), whether it applies only
    // to what is made inside the folder, the mask of rights, and whether its holder belongs to the
    // board. `{true, true, FILE_ADD_FILE, false}` thus grants an outsider a right that does not
    // hold on the folder itself, so the answer is false.
    const Case cases[] = {
        {"no list at all: everyone may do everything", false, {}, true},
        {"an empty list: nobody may do anything", true, {}, false},
        {"only the board may write", true, {{true, false, FILE_ALL_ACCESS, true}, {true, false, read, false}}, false},
        {"others may add a file", true, {{true, false, read | FILE_ADD_FILE, false}}, true},
        {"others may add a subfolder", true, {{true, false, FILE_ADD_SUBDIRECTORY, false}}, true},
        {"others may write, generically", true, {{true, false, GENERIC_WRITE, false}}, true},
        {"others may do everything, generically", true, {{true, false, GENERIC_ALL, false}}, true},
        {"others may change the list, and so give themselves the right", true, {{true, false, WRITE_DAC, false}}, true},
        {"others may take the folder over", true, {{true, false, WRITE_OWNER, false}}, true},
        {"others may only remove names", true, {{true, false, read | FILE_DELETE_CHILD, false}}, false},
        {"the right is only for what is made in the folder", true, {{true, true, FILE_ADD_FILE, false}}, false},
        // A denying entry before a granting one may win in the system's
        // order; the rules take the folder as shared all the same.
        {"denied and granted", true, {{false, false, FILE_ADD_FILE, false}, {true, false, FILE_ADD_FILE, false}}, true},
        {"only denied", true, {{false, false, FILE_ADD_FILE, false}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::strangers_granted_adding(c.has_list, c.entries), c.strangers) << c.what;
}

// The binary form of a SID written as text, or an empty one when the text does not parse. The
// bytes are copied into the result, so the system's own allocation can be freed here.
host::Sid sid(const wchar_t* text)
{
    PSID made = nullptr;
    if (!ConvertStringSidToSidW(text, &made))
        return {};
    // The length depends on how many numbers the SID holds: 8 bytes and 4 for each sub-authority,
    // so S-1-5-18 takes 12 and S-1-5-21-1-2-3-1001 takes 28.
    host::Sid out(GetLengthSid(made));
    CopySid(static_cast<DWORD>(out.size()), out.data(), made);
    LocalFree(made);
    return out;
}

// Two questions are asked of each owner. It is "mine" when it matches the run's own SIDs, and
// "board" also when it is the system, the administrators or the owner of the folder. Every row
// that is mine is therefore the board's too, but not the other way round.
TEST(WindowsRights, AFileIsTheBoardsWhenTheRunTheSystemOrTheFolderOwnerOwnsIt)
{
    // The two accounts differ only in their last number, so a comparison that stopped short of the
    // whole SID would take one for the other.
    const wchar_t* user = L"S-1-5-21-1-2-3-1001";
    const wchar_t* other = L"S-1-5-21-1-2-3-1002";
    // This SID and the two below are the same on every Windows machine, so they need no lookup by
    // a name that varies with the system's language.
    const wchar_t* system = L"S-1-5-18";
    const wchar_t* administrators = L"S-1-5-32-544";
    const wchar_t* everyone = L"S-1-1-0";
    const host::RunAs plain{sid(user), sid(user)};
    // Windows may make Administrators the owner of what an elevated process creates. With that as
    // the second SID, a file of the administrators is mine here, while under `plain` it is only
    // the board's.
    const host::RunAs elevated{sid(user), sid(administrators)};
    struct Case {
        const wchar_t* owner;
        const wchar_t* folder_owner;  // nullptr: the folder's could not be read
        // A reference, so `plain` and `elevated` have to outlive the table.
        const host::RunAs& run;
        bool mine, board;
    };
    const Case cases[] = {
        {user, user, plain, true, true},
        {user, other, plain, true, true},
        {other, user, plain, false, false},
        {other, other, plain, false, true},  // the folder owner's
        {other, nullptr, plain, false, false},
        {system, user, plain, false, true},
        {administrators, user, plain, false, true},
        {administrators, user, elevated, true, true},  // what an elevated run makes
        {everyone, user, plain, false, false},
        {everyone, user, elevated, false, false},
    };
    for (const Case& c : cases) {
        // An empty Sid stands for a folder owner that could not be read. It must match no one: the
        // same `other` that passes as folder owner in one row is refused when the folder's owner
        // is unknown.
        host::Sid owner = sid(c.owner), folder_owner = c.folder_owner ? sid(c.folder_owner) : host::Sid();
        SCOPED_TRACE(testing::Message() << "owner " << std::string(c.owner, c.owner + wcslen(c.owner)));
        EXPECT_EQ(host::owner_is_mine(owner, c.run), c.mine);
        EXPECT_EQ(host::owner_is_board(owner, folder_owner, c.run), c.board);
    }
    // An owner that could not be read is nobody's.
    EXPECT_FALSE(host::owner_is_mine({}, plain));
    // Both owners are empty here, and a bare comparison would find them equal. Two unknown owners
    // must not vouch for each other.
    EXPECT_FALSE(host::owner_is_board({}, {}, plain));
}

// `path` given to Everyone to add files to, the folder's own entries kept;
// false where the system does not keep the change.
bool granted_to_everyone(const std::string& path)
{
    // `old` will point into the memory of `descriptor`, so it is not freed by itself, and the
    // descriptor has to stay until the new list has been built from it.
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = wide_path(path);
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    PSID everyone = nullptr;
    ConvertStringSidToSidW(L"S-1-1-0", &everyone);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = FILE_ADD_FILE | FILE_TRAVERSE | FILE_LIST_DIRECTORY;
    // Granting merges the entry with those already in the list; setting access instead would drop
    // what Everyone had before.
    access.grfAccessMode = GRANT_ACCESS;
    // The entry holds for the folder alone. Files in it keep their own lists, so a test sees only
    // the effect of the folder's right to add names.
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With the form set to a SID, this field is read as a pointer to the SID and not as text,
    // hence the cast.
    access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    PACL changed = nullptr;
    // The new list is applied only if it could be built. When it could not, `changed` is still
    // null, which LocalFree accepts.
    bool ok = SetEntriesInAclW(1, &access, old, &changed) == ERROR_SUCCESS &&
              SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, changed,
                                    nullptr) == ERROR_SUCCESS;
    LocalFree(changed);
    LocalFree(everyone);
    LocalFree(descriptor);
    return ok;
}

// Asks the question of a real folder, through its open handle. Failures are recorded with EXPECT
// because ASSERT returns without a value and cannot be used in a function that returns bool.
bool strangers_may_add_to(const std::string& path)
{
    OpenResult folder = host::open_root(HostPath(path + "/"));
    EXPECT_TRUE(folder.ok()) << folder.error;
    StateResult state = host::state_of(folder.fd.get());
    EXPECT_TRUE(state.ok()) << state.error;
    // The state travels with the descriptor it was read from, so `folder` must stay open until the
    // call is done.
    return host::strangers_may_add({state.state, folder.fd.get()});
}

TEST(WindowsRights, AFolderOfOursIsNoStrangersUntilItsListLetsEveryoneAddFiles)
{
    TempDir dir;
    std::string shared = dir.file("SHARED");
    ASSERT_TRUE(CreateDirectoryW(wide_path(shared).c_str(), nullptr));
    write_file(shared + "/BOARD.DAT", "board");
    // A folder can inherit a list that already lets others in. The grant below would then change
    // nothing and prove nothing, so the test stops here.
    if (strangers_may_add_to(shared))
        GTEST_SKIP() << "this system's new folders let others add files already";
    // Both results are temporaries that live to the end of the full expression, so their
    // descriptors are still open while the call uses them.
    EXPECT_TRUE(made_by_trusted_user(host::open_file(HostPath(shared + "/BOARD.DAT"), {}).fd.get(),
                                     host::open_root(HostPath(shared + "/")).fd.get()));
    if (!granted_to_everyone(shared))
        GTEST_SKIP() << "this system keeps no change of a folder's access list (error " << GetLastError() << ")";
    EXPECT_TRUE(strangers_may_add_to(shared));
    // Our own file stays the board's where strangers may add names.
    OpenResult file = host::open_file(HostPath(shared + "/BOARD.DAT"), {});
    OpenResult folder = host::open_root(HostPath(shared + "/"));
    ASSERT_TRUE(file.ok() && folder.ok());
    EXPECT_TRUE(made_by_trusted_user(file.fd.get(), folder.fd.get()));
}

// `path` given to Everyone as its owner; false where the system does not.
bool given_to_everyone(const std::string& path)
{
    // Windows lets a process name an arbitrary owner only with the restore privilege, so under an
    // ordinary account this returns false and the calling test skips.
    PSID everyone = nullptr;
    ConvertStringSidToSidW(L"S-1-1-0", &everyone);
    std::wstring name = wide_path(path);
    bool ok = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, everyone, nullptr, nullptr,
                                    nullptr) == ERROR_SUCCESS;
    // Some systems take the change and keep the old owner (wine).
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The owner is read back and compared, since success alone does not show that it changed.
    // `owner` points into `descriptor`, so the comparison comes before the free, and the chain of
    // && keeps EqualSid from seeing a null owner.
    ok = ok && GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                     nullptr, &descriptor) == ERROR_SUCCESS &&
         EqualSid(owner, everyone);
    LocalFree(descriptor);
    LocalFree(everyone);
    return ok;
}

TEST(WindowsRights, AStrangersFileWhereStrangersMayAddNamesIsNotWrittenInPlace)
{
    TempDir dir;
    std::string shared = dir.file("SHARED"), own = dir.file("OWN");
    // Both folders get the same file with the same foreign owner. Only SHARED is opened to
    // Everyone afterwards, so any difference in the results comes from the folder's list.
    for (const std::string& folder : {shared, own}) {
        ASSERT_TRUE(CreateDirectoryW(wide_path(folder).c_str(), nullptr));
        write_file(folder + "/CALLERS.LOG", "theirs");
        if (!given_to_everyone(folder + "/CALLERS.LOG"))
            GTEST_SKIP() << "this system gives no file to another owner here (wine keeps the old one)";
    }
    if (!granted_to_everyone(shared))
        GTEST_SKIP() << "this system keeps no change of a folder's access list (error " << GetLastError() << ")";
    // Where only the board may add names, anyone's file is the board's.
    BoardFile kept = open_for_writing(HostPath(own + "/CALLERS.LOG"), WriteRequest{});
    EXPECT_TRUE(kept.ok()) << kept.error;
    EXPECT_EQ(kept.refusal, FileRefusal::none);
    BoardFile refused = open_for_writing(HostPath(shared + "/CALLERS.LOG"), WriteRequest{});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal, FileRefusal::foreign_owner);
    EXPECT_EQ(refused.error, EPERM);
    // The check made ahead of an open must give the same refusal as the open itself, or a caller
    // could be promised a write that then fails.
    EXPECT_EQ(check_open_for_writing(HostPath(shared + "/CALLERS.LOG"), false).refusal, FileRefusal::foreign_owner);
    EXPECT_EQ(test::read_file(shared + "/CALLERS.LOG"), "theirs");
    // Reading is still allowed where writing is refused; the file is only marked as not trusted,
    // for the caller to act on.
    BoardFile read = open_board_file(HostPath(shared + "/CALLERS.LOG"));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_FALSE(read.trusted);
}

TEST(WindowsRights, AFileOfOursIsMadeByUsAndCarriesTheReadOnlyAttributeOver)
{
    TempDir dir;
    write_file(dir.file("OLD.TXT"), "old");
    write_file(dir.file("NEW.TXT"), "new");
    ASSERT_TRUE(SetFileAttributesW(wide_path(dir.file("OLD.TXT")).c_str(), FILE_ATTRIBUTE_READONLY));
    OpenResult old = host::open_file(HostPath(dir.file("OLD.TXT")), {});
    ASSERT_TRUE(old.ok()) << old.error;
    StateResult old_state = host::state_of(old.fd.get());
    ASSERT_TRUE(old_state.ok());
    EXPECT_TRUE(old_state.state.read_only);
    // There are no POSIX owner and mode bits to report on Windows, so this stays empty and the
    // owner has to be found through the descriptor passed along with the state.
    EXPECT_FALSE(old_state.state.posix.has_value());
    EXPECT_TRUE(host::made_by_me({old_state.state, old.fd.get()}));

    // NEW.TXT is opened for writing before it takes over the attribute: read-only refuses later
    // opens for writing, not a handle that is already open.
    host::OpenRequest writing;
    writing.access = host::Access::read_write;
    OpenResult fresh = host::open_file(HostPath(dir.file("NEW.TXT")), writing);
    ASSERT_TRUE(fresh.ok()) << fresh.error;
    EXPECT_EQ(host::carry_rights(fresh.fd.get(), {old_state.state, old.fd.get()}).error, 0);
    EXPECT_TRUE(GetFileAttributesW(wide_path(dir.file("NEW.TXT")).c_str()) & FILE_ATTRIBUTE_READONLY);
    // Windows refuses to delete a read-only file, so the attribute is cleared from both before the
    // temporary folder is cleaned up.
    SetFileAttributesW(wide_path(dir.file("OLD.TXT")).c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(wide_path(dir.file("NEW.TXT")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Whether the system keeps a folder opened without sharing deletion from
// being renamed, as Windows does; wine lets it be renamed all the same.
bool holds_keep_folders(const TempDir& dir)
{
    std::wstring probe = wide_path(dir.file("PROBE")), moved = wide_path(dir.file("PROBED"));
    if (!CreateDirectoryW(probe.c_str(), nullptr))
        return false;
    // Leaving out FILE_SHARE_DELETE is what should block the rename, and
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. If the open fails, the answer
    // is false and the calling test skips.
    HANDLE held = CreateFileW(probe.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool kept = held != INVALID_HANDLE_VALUE && !MoveFileExW(probe.c_str(), moved.c_str(), 0);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    // The folder is now under one of the two names, depending on whether the move went through.
    // Both are tried, and the call for the absent one simply fails.
    RemoveDirectoryW(probe.c_str());
    RemoveDirectoryW(moved.c_str());
    return kept;
}

TEST(WindowsWalk, AFolderTheWalkHoldsCannotBeRenamedOrRemovedUntilItIsLetGo)
{
    TempDir dir;
    if (!holds_keep_folders(dir))
        GTEST_SKIP() << "this system renames a folder held open without sharing deletion (wine does)";
    std::string folder = dir.file("DATA");
    ASSERT_TRUE(CreateDirectoryW(wide_path(folder).c_str(), nullptr));
    std::wstring moved = wide_path(dir.file("ELSEWHERE"));
    {
        // ZELK.DAY does not exist yet: finding the place needs only the folder. `place` holds that
        // folder open until the end of this block, and the refusals below depend on it.
        WritePlace place = find_write_place(HostPath(folder + "/ZELK.DAY"));
        ASSERT_TRUE(place.ok()) << place.error;
        EXPECT_FALSE(MoveFileExW(wide_path(folder).c_str(), moved.c_str(), 0));
        EXPECT_FALSE(RemoveDirectoryW(wide_path(folder).c_str()));
        // What is in it may change as ever: a file made and renamed there.
        write_file(folder + "/OTHER.TXT", "other");
        EXPECT_TRUE(MoveFileExW(wide_path(folder + "/OTHER.TXT").c_str(), wide_path(folder + "/THIRD.TXT").c_str(), 0));
        host::OpenRequest making;
        making.access = host::Access::write;
        making.create = true;
        // The file is created by its bare name within the held folder, so the path is not walked a
        // second time.
        OpenResult made = host::open_in(place.dir.get(), place.name, making);
        EXPECT_TRUE(made.ok()) << made.error;
    }
    // For a missing file GetFileAttributesW returns a value with all bits set, the directory bit
    // among them, so this one check fails both when the file was not made and when the name is a
    // folder.
    EXPECT_EQ(GetFileAttributesW(wide_path(folder + "/ZELK.DAY").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The same move that was refused above now succeeds, which shows that the hold, and nothing
    // else about the folder, had stopped it.
    EXPECT_TRUE(MoveFileExW(wide_path(folder).c_str(), moved.c_str(), 0)) << GetLastError();
}

TEST(WindowsWalk, ANameIsNeverOpenedInAFolderSwappedInForTheHeldOne)
{
    TempDir dir;
    std::string folder = dir.file("DATA");
    ASSERT_TRUE(CreateDirectoryW(wide_path(folder).c_str(), nullptr));
    write_file(folder + "/ZELK.DAY", "ours");
    WritePlace place = find_write_place(HostPath(folder + "/ZELK.DAY"));
    ASSERT_TRUE(place.ok()) << place.error;
    // Both outcomes are accepted. Where the hold keeps the folder in place nothing is swapped;
    // where the rename succeeds, a second DATA with its own ZELK.DAY takes the old path.
    if (MoveFileExW(wide_path(folder).c_str(), wide_path(dir.file("AWAY")).c_str(), 0)) {
        ASSERT_TRUE(CreateDirectoryW(wide_path(folder).c_str(), nullptr));
        write_file(folder + "/ZELK.DAY", "planted");
    }
    // Either the folder stayed where it was, or the planted file is not it.
    host::OpenRequest writing;
    writing.access = host::Access::read_write;
    OpenResult opened = host::open_in(place.dir.get(), place.name, writing);
    // A successful open is right only if the folder never moved, so AWAY must not exist and the
    // contents must be the first ones.
    if (opened.ok()) {
        EXPECT_EQ(GetFileAttributesW(wide_path(dir.file("AWAY")).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(test::read_file(folder + "/ZELK.DAY"), "ours");
    } else {
        // After a swap the name must come back as not found, through both ways of opening it, and
        // the planted file must be left untouched.
        EXPECT_EQ(opened.error, ENOENT);
        EXPECT_EQ(host::open_entry(place.dir.get(), place.name).error, ENOENT);
        EXPECT_EQ(test::read_file(folder + "/ZELK.DAY"), "planted");
    }
}

TEST(WindowsWalk, AFolderHeldOpenForDeletingIsNotWalkedThrough)
{
    // Someone about to rename the folder holds it with the right to delete
    // it: the walk cannot hold it, and goes no further.
    TempDir dir;
    if (!holds_keep_folders(dir))
        GTEST_SKIP() << "this system lets a folder be held against sharing it does not keep (wine)";
    std::string folder = dir.file("DATA");
    ASSERT_TRUE(CreateDirectoryW(wide_path(folder).c_str(), nullptr));
    // This handle shares everything, yet it still blocks the walk: an open that does not share
    // deletion conflicts with the DELETE access already held here.
    HANDLE renaming = CreateFileW(wide_path(folder).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(renaming, INVALID_HANDLE_VALUE) << GetLastError();
    WritePlace place = find_write_place(HostPath(folder + "/ZELK.DAY"));
    EXPECT_FALSE(place.ok());
    CloseHandle(renaming);
    // Once the other handle is closed the same path is accepted, so the refusal came from the
    // sharing conflict and not from the missing ZELK.DAY.
    EXPECT_TRUE(find_write_place(HostPath(folder + "/ZELK.DAY")).ok());
}

}  // namespace
}  // namespace zelk
