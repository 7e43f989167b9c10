/*
 * Chooses from the process's standard handles where the console backend reads its keys and where
 * it draws, passing nullptr for a side that cannot serve.
 */
#include "window/platform_backend.h"

#include <windows.h>

#include "window/windows/console_backend_windows.h"

namespace zelk {
namespace {

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool is_key_stream(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return false;
    // A character device such as NUL is FILE_TYPE_CHAR and gives no keys; a pipe or a redirected
    // file does.
    DWORD type = GetFileType(handle);
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

}  // namespace

std::unique_ptr<ConsoleBackend> make_platform_backend()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (is_console(out))
        return std::make_unique<WindowsConsoleBackend>(is_console(in) || is_key_stream(in) ? in : nullptr, out);
    // A console on standard input alone cannot show what it types to: no keys.
    return std::make_unique<WindowsConsoleBackend>(is_key_stream(in) ? in : nullptr, nullptr);
}

}  // namespace zelk
