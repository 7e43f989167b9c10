// The machine's name and the environment on Windows.
#include <windows.h>

#include "dos/host_system.h"
#include "dos/windows/wide_text.h"

namespace zelk::host {

bool running_program_replaced_cleanly() { return false; }

const char* manual_name() { return "ZELK.TXT"; }

unsigned process_id() { return static_cast<unsigned>(GetCurrentProcessId()); }

std::string machine_host_name()
{
    wchar_t name[256];
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        return {};
    return narrow(std::wstring_view(name, size));
}

std::vector<std::string> environment_entries()
{
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return entries;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        // "=C:=C:\BBS" and the like: the current folder of each drive, kept
        // by the command processor, no setting of anyone's.
        if (entry[0] != L'=')
            entries.push_back(narrow(entry));
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

}  // namespace zelk::host
