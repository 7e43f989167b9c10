#include "window/windows/console_guard.h"

#include <windows.h>

#include <atomic>

#include "window/windows/console_session.h"

namespace zelk {
namespace {

std::atomic<bool> armed{false};
std::atomic<bool> in_charge{true};

// Runs on a thread of its own. FALSE passes the event on to the default
// handler, which ends the process with the event's own status.
BOOL WINAPI on_console_event(DWORD event)
{
    if (!armed)
        return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
        if (!in_charge)
            return TRUE;  // the shell's to act on
        // With the keys the program's, Ctrl-C is one of them, as the
        // terminal build reads it in raw mode.
        if (console_session_type_ctrl_c())
            return TRUE;
        console_session_end();
        return FALSE;
    case CTRL_BREAK_EVENT:
        if (!in_charge)
            return TRUE;
        console_session_end();
        return FALSE;
    default:  // closed, logged off, shut down: the process ends after this
        console_session_end();
        return FALSE;
    }
}

LPTOP_LEVEL_EXCEPTION_FILTER earlier_filter = nullptr;

// A crash hands the console back as well, then goes on to whatever handled
// crashes before (a debugger, Windows Error Reporting).
LONG WINAPI on_crash(EXCEPTION_POINTERS* exception)
{
    if (armed)
        console_session_end_unless_busy();
    return earlier_filter ? earlier_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool console_guard_arm()
{
    if (armed)
        return false;
    in_charge = true;
    if (!SetConsoleCtrlHandler(on_console_event, TRUE))
        return false;
    earlier_filter = SetUnhandledExceptionFilter(on_crash);
    armed = true;
    return true;
}

void console_guard_disarm()
{
    if (!armed)
        return;
    armed = false;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    SetUnhandledExceptionFilter(earlier_filter);
}

void console_guard_in_charge(bool charge) { in_charge = charge; }

}  // namespace zelk
