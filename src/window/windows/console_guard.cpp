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
    case CTRL_BREAK_EVENT:
        if (!in_charge)
            return TRUE;  // the shell's to act on
        console_session_end();
        return FALSE;
    default:  // closed, logged off, shut down: the process ends after this
        console_session_end();
        return FALSE;
    }
}

}  // namespace

bool console_guard_arm()
{
    if (armed)
        return false;
    in_charge = true;
    if (!SetConsoleCtrlHandler(on_console_event, TRUE))
        return false;
    armed = true;
    return true;
}

void console_guard_disarm()
{
    if (!armed)
        return;
    armed = false;
    SetConsoleCtrlHandler(on_console_event, FALSE);
}

void console_guard_in_charge(bool charge) { in_charge = charge; }

}  // namespace zelk
