// Host paths on Windows: drives and network shares are roots of their own,
// and a DOS drive is the system's drive of that letter.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "dos/dos_text.h"
#include "dos/host_files.h"
#include "dos/host_system.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/set_aside.h"
#include "dos/windows/wide_text.h"
#include "dos/windows/win32_error.h"

namespace zelk {

namespace host {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of "\\server\share\" at the start of `path`; 0 for none.
std::size_t share_length(std::string_view path)
{
    if (path.size() < 3 || !is_separator(path[0]) || !is_separator(path[1]) || is_separator(path[2]))
        return 0;
    std::size_t i = 2;
    while (i < path.size() && !is_separator(path[i]))
        ++i;
    if (i == path.size())
        return i;  // the server alone
    ++i;
    while (i < path.size() && !is_separator(path[i]))
        ++i;
    return i < path.size() ? i + 1 : i;
}

// The name a running program's file is set aside under while the new one
// takes its place: "<name>.old-<process>-<n>".
std::string set_aside_prefix(const std::string& name) { return name + ".old-"; }

}  // namespace

bool is_separator(char c) { return c == '/' || c == '\\'; }

char own_separator() { return '\\'; }

std::size_t root_length(std::string_view path)
{
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':')
        return path.size() >= 3 && is_separator(path[2]) ? 3 : 2;
    if (std::size_t share = share_length(path); share > 0)
        return share;
    return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

std::optional<std::string> dos_drive_root(char letter) { return std::string(1, upper(letter)) + ":\\"; }

bool drive_table_in_use() { return false; }

std::size_t dos_share_length(std::string_view dos_path) { return share_length(dos_path); }

namespace {

bool name_there(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A move as it took place: a reported failure after which the file is
// under its new name and no longer under its old one was a lost reply.
FileError moved(MoveFile move, const std::wstring& from, const std::wstring& to, DWORD flags)
{
    if (move(from.c_str(), to.c_str(), flags))
        return {};
    DWORD why = GetLastError();
    if (why != ERROR_ALREADY_EXISTS && why != ERROR_FILE_EXISTS && !name_there(from) && name_there(to))
        return {};
    return {errno_from_win32(why)};
}

}  // namespace

FileError replace_setting_aside(const std::wstring& source, int folder, const std::string& to, MoveFile move)
{
    StateResult target = state_in(folder, to);
    // A read-only file keeps its name: a rename would get round what the
    // attribute says.
    if (!target.ok() || target.state.kind != FileKind::plain || target.state.read_only)
        return {target.ok() ? EACCES : target.error};
    std::wstring old_path = path_in(folder, to);
    for (unsigned n = 0; n < 100; ++n) {
        std::string aside = set_aside_prefix(to) + std::to_string(process_id()) + "-" + std::to_string(n);
        std::wstring aside_path = path_in(folder, aside);
        if (name_there(aside_path))
            continue;
        if (int error = moved(move, old_path, aside_path, MOVEFILE_WRITE_THROUGH).error; error != 0) {
            if (error == EEXIST)
                continue;  // taken meanwhile
            return {error};
        }
        if (int error = moved(move, source, old_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).error;
            error != 0) {
            static_cast<void>(moved(move, aside_path, old_path, MOVEFILE_WRITE_THROUGH));  // the old one back
            return {error};
        }
        // Gone with the last handle of whoever reads it; a running program
        // cannot be deleted at all, and waits for a later start.
        DeleteFileW(aside_path.c_str());
        return {};
    }
    return {EEXIST};
}

void remove_set_aside_program_files(const HostPath& program_path)
{
    const std::string& program = program_path.text;
    std::size_t cut = program.find_last_of("/\\:");
    std::string folder = cut == std::string::npos ? std::string(".") : program.substr(0, cut + 1);
    std::string prefix = set_aside_prefix(cut == std::string::npos ? program : program.substr(cut + 1));
    if (prefix.size() <= 5)
        return;  // no program name
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(joined_path(wide(folder), wide(prefix) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = narrow(found.cFileName);
        bool named = name.size() > prefix.size();
        for (std::size_t i = 0; named && i < prefix.size(); ++i)
            named = upper(name[i]) == upper(prefix[i]);
        std::string number = named ? name.substr(prefix.size()) : std::string();
        bool ours = !number.empty() && number.find_first_not_of("0123456789-") == std::string::npos;
        // A copy that still runs cannot be deleted, and is left for a later start.
        if (ours && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW(joined_path(wide(folder), found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace host

}  // namespace zelk
