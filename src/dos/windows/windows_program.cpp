// The running program and its standard streams on Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

#include "dos/host_files.h"
#include "dos/host_system.h"
#include "dos/windows/wide_text.h"

namespace zelk::host {

HostPath running_program_file()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0)
            return {};
        if (got < buffer.size())
            return HostPath(narrow(std::wstring_view(buffer.data(), got)));
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// Windows runs any program file it is asked to; there are no run rights
// of the POSIX kind to check.
bool is_runnable_file(const HostPath& path)
{
    StateResult st = state_at(path);
    return st.ok() && st.state.kind == FileKind::plain;
}

// No signal ends a process for its file size on Windows.
void ignore_file_size_limit_signal() {}

// The C library's text mode puts the CR before each LF, and only that: no
// code page conversion, which _O_U8TEXT would do.
void end_standard_stream_lines_as_the_system_does()
{
    _setmode(_fileno(stdout), _O_TEXT);
    _setmode(_fileno(stderr), _O_TEXT);
}

void write_to_standard_error(const char* text, std::size_t size)
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    // In pieces, a CR before each LF: no memory may be taken here.
    DWORD written = 0;
    std::size_t from = 0;
    for (std::size_t at = 0; at < size; ++at) {
        if (text[at] != '\n')
            continue;
        WriteFile(error, text + from, static_cast<DWORD>(at - from), &written, nullptr);
        WriteFile(error, "\r\n", 2, &written, nullptr);
        from = at + 1;
    }
    if (from < size)
        WriteFile(error, text + from, static_cast<DWORD>(size - from), &written, nullptr);
}

}  // namespace zelk::host
