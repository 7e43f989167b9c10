#include "window/windows/command_shell.h"

#include <cstdio>
#include <vector>

namespace zelk {
namespace {

// Inheritable for as long as the child is being made.
class Inherited {
public:
    explicit Inherited(HANDLE handle) : handle_(handle)
    {
        DWORD flags = 0;
        if (handle_ && handle_ != INVALID_HANDLE_VALUE && GetHandleInformation(handle_, &flags) &&
            !(flags & HANDLE_FLAG_INHERIT))
            changed_ = SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != FALSE;
    }
    ~Inherited()
    {
        if (changed_)
            SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, 0);
    }
    Inherited(const Inherited&) = delete;
    Inherited& operator=(const Inherited&) = delete;

private:
    HANDLE handle_;
    bool changed_ = false;
};

void say_cannot_start(const std::wstring& interpreter)
{
    std::fflush(nullptr);
    std::fwprintf(stderr, L"zelk: cannot start %ls (error %lu)\n", interpreter.c_str(),
                  static_cast<unsigned long>(GetLastError()));
    std::fflush(stderr);
}

}  // namespace

std::wstring command_interpreter()
{
    DWORD size = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
    if (size > 1) {
        std::wstring value(size, L'\0');
        DWORD length = GetEnvironmentVariableW(L"COMSPEC", value.data(), size);
        if (length > 0 && length < size) {
            value.resize(length);
            return value;
        }
    }
    return L"cmd.exe";
}

std::wstring interpreter_command_line(const std::wstring& interpreter)
{
    // A quote cannot stand in a file name; one in COMSPEC is left out rather
    // than letting it end the quoted name early.
    std::wstring line = L"\"";
    for (wchar_t c : interpreter)
        if (c != L'"')
            line += c;
    return line + L"\"";
}

void run_command_interpreter(HANDLE in, HANDLE out)
{
    std::fflush(nullptr);
    const std::wstring interpreter = command_interpreter();
    std::wstring line = interpreter_command_line(interpreter);
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');

    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    // The shell's messages go where ours go, unless that is the console we
    // hid: then onto the shell's screen.
    DWORD mode = 0;
    startup.hStdError = (err && err != INVALID_HANDLE_VALUE && !GetConsoleMode(err, &mode)) ? err : out;
    Inherited keep_in(startup.hStdInput), keep_out(startup.hStdOutput), keep_err(startup.hStdError);

    // A bare "cmd.exe" is looked for along PATH; a COMSPEC with a folder is
    // taken as it is.
    const wchar_t* application = interpreter.find_first_of(L"\\/:") == std::wstring::npos ? nullptr
                                                                                           : interpreter.c_str();
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(application, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        say_cannot_start(interpreter);
        return;
    }
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hProcess);
}

}  // namespace zelk
