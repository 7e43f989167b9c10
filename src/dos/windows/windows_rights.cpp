// The rules' questions on Windows: the owner SID of a file and the access
// control list of a folder, against the running user's token.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <vector>

#include "dos/host_rights.h"
#include "dos/windows/access_list.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/win32_error.h"

namespace zelk::host {
namespace {

Sid copy_sid(PSID sid)
{
    if (!sid || !IsValidSid(sid))
        return {};
    Sid out(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(out.size()), out.data(), sid))
        return {};
    return out;
}

Sid sid_of_text(const wchar_t* text)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid))
        return {};
    Sid out = copy_sid(sid);
    LocalFree(sid);
    return out;
}

bool same_sid(const Sid& a, PSID b)
{
    return !a.empty() && b && IsValidSid(b) && EqualSid(const_cast<unsigned char*>(a.data()), b);
}

bool same_sid(const Sid& a, const Sid& b) { return !b.empty() && same_sid(a, const_cast<unsigned char*>(b.data())); }

const Sid& system_sid()
{
    static const Sid sid = sid_of_text(L"S-1-5-18");
    return sid;
}

const Sid& administrators_sid()
{
    static const Sid sid = sid_of_text(L"S-1-5-32-544");
    return sid;
}

// The running user as its token tells it, read once.
struct Token {
    RunAs run;
    bool elevated = false;
    // Entries of a list for whoever owns the folder, or what is made in it.
    Sid owner_rights = sid_of_text(L"S-1-3-4");
    Sid creator_owner = sid_of_text(L"S-1-3-0");
};

std::vector<unsigned char> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> out(size);
    if (size == 0 || !GetTokenInformation(token, kind, out.data(), size, &size))
        return {};
    return out;
}

Token read_token()
{
    Token out;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return out;
    std::vector<unsigned char> user = token_information(token, TokenUser);
    if (!user.empty())
        out.run.user = copy_sid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    std::vector<unsigned char> owner = token_information(token, TokenOwner);
    if (!owner.empty())
        out.run.owner = copy_sid(reinterpret_cast<TOKEN_OWNER*>(owner.data())->Owner);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
        out.elevated = elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return out;
}

const Token& token()
{
    static const Token read = read_token();
    return read;
}

// The owner and the access list of a file, read through a handle of its
// own that asks for nothing but to read them.
class Descriptor {
public:
    explicit Descriptor(HANDLE handle)
    {
        if (handle == INVALID_HANDLE_VALUE)
            return;
        DWORD flags = 0;
        if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            kept_ = (flags & FILE_PERSISTENT_ACLS) != 0;
        ok_ = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_,
                              nullptr, &list_, nullptr, &descriptor_) == ERROR_SUCCESS;
        CloseHandle(handle);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (descriptor_)
            LocalFree(descriptor_);
    }
    bool ok() const { return ok_; }
    // False on a file system that keeps no owners and rights (FAT): what it
    // shows for them is made up by the system.
    bool kept() const { return kept_; }
    PSID owner() const { return owner_; }
    PACL list() const { return list_; }

private:
    bool ok_ = false;
    bool kept_ = true;
    PSID owner_ = nullptr;
    PACL list_ = nullptr;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD as_it_is = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The file met open at a descriptor, or named in the folder `folder`; a
// link is looked at itself.
HANDLE rights_handle(Met file, int folder)
{
    if (file.fd >= 0) {
        const OpenHandle* opened = find_handle(file.fd);
        if (!opened || opened->handle == INVALID_HANDLE_VALUE)
            return INVALID_HANDLE_VALUE;
        return ReOpenFile(opened->handle, READ_CONTROL, share_all, as_it_is);
    }
    if (!file.name)
        return INVALID_HANDLE_VALUE;
    std::wstring path = path_in(folder, *file.name);
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), READ_CONTROL, share_all, nullptr, OPEN_EXISTING, as_it_is, nullptr);
}

std::vector<AccessEntry> entries_of(PACL list, const Sid& folder_owner)
{
    std::vector<AccessEntry> out;
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(list, &size, sizeof size, AclSizeInformation))
        return out;
    const Token& me = token();
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(list, i, &raw))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        AccessEntry entry;
        entry.inherit_only = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE: {
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
            Sid sid = copy_sid(const_cast<DWORD*>(&allowed->SidStart));
            entry.allows = true;
            entry.mask = allowed->Mask;
            entry.board = owner_is_board(sid, folder_owner, me.run) || same_sid(me.owner_rights, sid) ||
                          same_sid(me.creator_owner, sid);
            break;
        }
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Granted on conditions the rules cannot weigh: to whoever.
            entry.allows = true;
            entry.mask = static_cast<const ACCESS_ALLOWED_ACE*>(raw)->Mask;
            break;
        default:
            break;
        }
        out.push_back(entry);
    }
    return out;
}

// Whether strangers may add names to the folder of the descriptor; when its
// list cannot be read, as if they might. A file system that keeps no
// owners tells nobody's files from the board's: there every file is the
// board's, as it was for DOS.
bool strangers_add(const Descriptor& folder)
{
    if (!folder.kept())
        return false;
    if (!folder.ok())
        return true;
    if (!folder.list())
        return strangers_granted_adding(false, {});
    return strangers_granted_adding(true, entries_of(folder.list(), copy_sid(folder.owner())));
}

}  // namespace

bool owner_is_mine(const Sid& owner, const RunAs& run) { return same_sid(run.user, owner) || same_sid(run.owner, owner); }

bool owner_is_board(const Sid& owner, const Sid& folder_owner, const RunAs& run)
{
    return owner_is_mine(owner, run) || same_sid(system_sid(), owner) || same_sid(administrators_sid(), owner) ||
           same_sid(folder_owner, owner);
}

std::uint32_t adding_rights()
{
    return FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
}

bool strangers_granted_adding(bool has_list, const std::vector<AccessEntry>& entries)
{
    if (!has_list)
        return true;
    for (const AccessEntry& entry : entries)
        if (entry.allows && !entry.inherit_only && !entry.board && (entry.mask & adding_rights()) != 0)
            return true;
    return false;
}

bool privileged() { return token().elevated; }

bool strangers_may_add(Met folder) { return strangers_add(Descriptor(rights_handle(folder, -1))); }

// The nodes of a board share a folder by its list, not by a group of
// users: whoever besides the board may add names is a stranger.
bool others_may_add(Met folder) { return strangers_may_add(folder); }

bool board_owns(Met folder, Met file)
{
    Descriptor dir(rights_handle(folder, -1));
    if (!strangers_add(dir))
        return true;
    Descriptor own(rights_handle(file, folder.fd));
    return own.ok() && owner_is_board(copy_sid(own.owner()), dir.ok() ? copy_sid(dir.owner()) : Sid(), token().run);
}

bool made_by_me(Met file)
{
    Descriptor own(rights_handle(file, -1));
    return own.ok() && owner_is_mine(copy_sid(own.owner()), token().run);
}

// No sticky bit: a rename over another user's file is refused, if at all,
// by the rename itself.
bool refuses_rename_over(Met, Met) { return false; }

// A file made in a folder takes the entries of the folder's list that are
// given to what is made there: that is how a folder's files are shared here.
void join_folder_group(int, int) {}

FileError carry_rights(int fd, Met old)
{
    // The new file has the rights its folder gives to what is made there;
    // of the old one only the read-only attribute is carried over.
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return {EBADF};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(opened->handle, FileBasicInfo, &basic, sizeof basic))
        return {last_errno()};
    DWORD attributes = basic.FileAttributes;
    if (old.state.read_only)
        attributes |= FILE_ATTRIBUTE_READONLY;
    else
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (attributes == basic.FileAttributes)
        return {0};
    FILE_BASIC_INFO change{};  // times of 0 stay as they are
    change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return {SetFileInformationByHandle(opened->handle, FileBasicInfo, &change, sizeof change) ? 0 : last_errno()};
}

FileError carry_rights(Met made, Met old) { return carry_rights(made.fd, old); }

OwnerAfter owner_after(Met folder, Met old)
{
    // The new file is the run's: the old owner stays where it was the run's
    // already. (The token names the owner of what the run makes, but wine
    // names a group there and gives new files the user.) A file has no
    // group anyone shares it by here, so none is lost.
    OwnerAfter out;
    Descriptor own(rights_handle(old, folder.fd));
    out.owner_kept = own.ok() && owner_is_mine(copy_sid(own.owner()), token().run);
    out.group_kept = true;
    return out;
}

}  // namespace zelk::host
