// Reading folders on Windows.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "dos/dos_text.h"
#include "dos/host_files.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/wide_text.h"
#include "dos/windows/win32_error.h"

namespace zelk::host {
namespace {

// Every name in the folder at `path`, "." and ".." too as readdir gives
// them; the reason when the folder cannot be read.
template <typename Each>
FileError list_folder(const std::wstring& path, Each each)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(joined_path(path, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return {error == ERROR_FILE_NOT_FOUND ? 0 : errno_from_win32(error)};  // an empty drive
    }
    do {
        if (!each(narrow(found.cFileName)))
            break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return {};
}

}  // namespace

FileError for_each_name(int folder, const std::function<void(const char* name)>& each)
{
    const OpenHandle* opened = find_handle(folder);
    if (!opened || !opened->folder)
        return {opened ? ENOTDIR : EBADF};
    return list_folder(opened->path, [&](const std::string& name) {
        each(name.c_str());
        return true;
    });
}

bool system_ignores_case() { return true; }

NameList list_names(const HostPath& folder_path)
{
    const std::string& folder = folder_path.text;
    NameList out;
    FileError listed = list_folder(wide(folder.empty() ? std::string(".") : folder), [&](const std::string& entry) {
        out.names.push_back(entry);
        return true;
    });
    out.read = listed.ok();
    if (!out.read)
        out.names.clear();
    return out;
}

// Windows finds names ignoring case itself: the lookup keeps no listing of
// a folder that a change of ours could leave out of date.
std::uint64_t name_changes() { return 0; }

NameSearch find_name_ignoring_case(const HostPath& folder_path, const std::string& name)
{
    const std::string& folder = folder_path.text;
    NameSearch out;
    // The system finds the name itself, ignoring case, and says how the
    // folder holds it; a name with a wildcard is looked for by reading.
    if (!name.empty() && name.find_first_of("*?") == std::string::npos) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(joined_path(wide(folder.empty() ? std::string(".") : folder), wide(name)).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            out.read = true;
            out.found = narrow(found.cFileName);
            return out;
        }
    }
    FileError listed = list_folder(wide(folder.empty() ? std::string(".") : folder), [&](const std::string& entry) {
        if (!same_ignoring_case(entry, name))
            return true;
        out.found = entry;
        return false;
    });
    out.read = listed.ok();
    if (!out.read)
        out.found.clear();
    return out;
}

HostPath current_folder()
{
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return {};
    std::wstring here(size, L'\0');
    DWORD got = GetCurrentDirectoryW(size, here.data());
    if (got == 0 || got >= size)
        return {};
    here.resize(got);
    return HostPath(narrow(here));
}

}  // namespace zelk::host
