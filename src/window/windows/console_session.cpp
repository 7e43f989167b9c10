#include "window/windows/console_session.h"

#include <algorithm>
#include <string>
#include <vector>

#include "window/screen.h"

namespace zelk {
namespace {

struct Session {
    bool begun = false;
    bool ended = false;
    bool lent = false;
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE in = INVALID_HANDLE_VALUE;
    bool in_is_console = false;
    DWORD out_mode = 0;
    DWORD in_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CONSOLE_CURSOR_INFO cursor{};
    HANDLE screen = nullptr;  // ours, once shown
    bool alternate = false;   // the terminal's alternate screen was asked for
};

Session session;

std::mutex& lock() { return console_session_lock(); }

// Keys as the PC keyboard gives them: no line editing, no echo, Ctrl-C a
// key; window size changes reported. Quick Edit stays as the user set it.
DWORD program_input_mode(DWORD user_mode)
{
    return ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (user_mode & ENABLE_QUICK_EDIT_MODE);
}

// The terminal under the console (wine's, or the console of Windows 10 and
// later) switches to its alternate screen, so that what the user had on it
// comes back at the end even where the console itself does not redraw it.
bool write_sequence(HANDLE out, DWORD user_mode, const wchar_t* sequence)
{
    if (!SetConsoleMode(out, user_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return false;  // an older console: our own buffer alone keeps the user's contents
    DWORD written = 0;
    BOOL ok = WriteConsoleW(out, sequence, static_cast<DWORD>(wcslen(sequence)), &written, nullptr);
    SetConsoleMode(out, user_mode);
    return ok != FALSE;
}

void set_size(HANDLE screen)
{
    // The window must fit the buffer at every step: first made no larger
    // than 80x25, then the buffer, then the window the whole buffer.
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (GetConsoleScreenBufferInfo(screen, &now)) {
        SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min<int>(screen_width, now.srWindow.Right - now.srWindow.Left + 1) - 1),
                           static_cast<SHORT>(std::min<int>(screen_height, now.srWindow.Bottom - now.srWindow.Top + 1) - 1)};
        SetConsoleWindowInfo(screen, TRUE, &smaller);
    }
    SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(screen_width), static_cast<SHORT>(screen_height)});
    SMALL_RECT whole{0, 0, static_cast<SHORT>(screen_width - 1), static_cast<SHORT>(screen_height - 1)};
    SetConsoleWindowInfo(screen, TRUE, &whole);
}

}  // namespace

std::mutex& console_session_lock()
{
    static std::mutex held;
    return held;
}

bool console_session_begin(HANDLE out, HANDLE in)
{
    std::lock_guard<std::mutex> guard(lock());
    if (session.begun)
        return false;
    if (!GetConsoleMode(out, &session.out_mode) || !GetConsoleScreenBufferInfo(out, &session.info))
        return false;
    GetConsoleCursorInfo(out, &session.cursor);
    session.out = out;
    session.in = in;
    session.in_is_console = GetConsoleMode(in, &session.in_mode) != FALSE;
    if (session.in_is_console)
        SetConsoleMode(in, program_input_mode(session.in_mode));
    session.begun = true;
    return true;
}

HANDLE console_session_screen()
{
    if (!session.begun || session.ended)
        return nullptr;
    if (session.screen)
        return session.screen;
    HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        return nullptr;
    set_size(screen);
    session.alternate = write_sequence(session.out, session.out_mode, L"\x1b[?1049h");
    if (!SetConsoleActiveScreenBuffer(screen)) {
        if (session.alternate)
            write_sequence(session.out, session.out_mode, L"\x1b[?1049l");
        session.alternate = false;
        CloseHandle(screen);
        return nullptr;
    }
    session.screen = screen;
    return screen;
}

bool console_session_keep_size()
{
    if (!session.screen || session.ended)
        return false;
    // Setting the size reports a change of size: only a real one is undone,
    // or the two would go back and forth.
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (GetConsoleScreenBufferInfo(session.screen, &now) && now.dwSize.X == screen_width &&
        now.dwSize.Y == screen_height && now.srWindow.Left == 0 && now.srWindow.Top == 0 &&
        now.srWindow.Right == screen_width - 1 && now.srWindow.Bottom == screen_height - 1)
        return false;
    set_size(session.screen);
    return true;
}

void console_session_lend()
{
    std::lock_guard<std::mutex> guard(lock());
    if (!session.begun || session.ended)
        return;
    session.lent = true;
    if (session.in_is_console)
        SetConsoleMode(session.in, session.in_mode);
}

void console_session_take_back()
{
    std::lock_guard<std::mutex> guard(lock());
    if (!session.begun || session.ended)
        return;
    session.lent = false;
    if (session.in_is_console)
        SetConsoleMode(session.in, program_input_mode(session.in_mode));
    if (session.screen) {
        SetConsoleActiveScreenBuffer(session.screen);
        set_size(session.screen);
    }
}

bool console_session_type_ctrl_c()
{
    if (!console_session_in_charge())
        return false;
    INPUT_RECORD press[2]{};
    for (int i = 0; i < 2; ++i) {
        press[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = press[i].Event.KeyEvent;
        key.bKeyDown = i == 0 ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = 'C';
        key.wVirtualScanCode = 0x2E;
        key.uChar.UnicodeChar = 0x03;
        key.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    return WriteConsoleInputW(session.in, press, 2, &written) && written == 2;
}

bool console_session_in_charge()
{
    return session.begun && !session.ended && !session.lent && session.in_is_console;
}

namespace {

void end_held();

}  // namespace

void console_session_end()
{
    std::lock_guard<std::mutex> guard(lock());
    end_held();
}

bool console_session_end_unless_busy()
{
    std::unique_lock<std::mutex> guard(lock(), std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    end_held();
    return true;
}

namespace {

// The last picture stays for the user, as on a terminal: printed into the
// user's buffer below what it held (which scrolls up as printing would),
// the cursor at the start of the line below it (a buffer of 25 lines
// scrolls its first away for that). A buffer narrower or lower than the
// screen takes its top left part; a wider one has the rest of the
// picture's lines blank.
void hand_back_the_picture()
{
    CONSOLE_SCREEN_BUFFER_INFO user{};
    if (!GetConsoleScreenBufferInfo(session.out, &user) || user.dwSize.X <= 0 || user.dwSize.Y <= 0)
        return;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(screen_width) * screen_height);
    SMALL_RECT whole{0, 0, static_cast<SHORT>(screen_width - 1), static_cast<SHORT>(screen_height - 1)};
    const COORD size{static_cast<SHORT>(screen_width), static_cast<SHORT>(screen_height)};
    if (!ReadConsoleOutputW(session.screen, cells.data(), size, COORD{0, 0}, &whole))
        return;
    const SHORT width = std::min<SHORT>(user.dwSize.X, static_cast<SHORT>(screen_width));
    const SHORT rows = std::min<SHORT>(user.dwSize.Y, static_cast<SHORT>(screen_height));

    SetConsoleMode(session.out, session.out_mode | ENABLE_PROCESSED_OUTPUT);
    SetConsoleCursorPosition(session.out, session.info.dwCursorPosition);
    DWORD written = 0;
    if (session.info.dwCursorPosition.X > 0)
        WriteConsoleW(session.out, L"\r\n", 2, &written, nullptr);
    // Line by line at the cursor, as printed: a console shown on a terminal
    // (wine's) moves the terminal's lines with the cursor, not by the rows
    // of the buffer.
    for (SHORT row = 0; row < rows; ++row) {
        if (row > 0)
            WriteConsoleW(session.out, L"\n", 1, &written, nullptr);
        if (!GetConsoleScreenBufferInfo(session.out, &user))
            return;
        const SHORT at = user.dwCursorPosition.Y;
        SMALL_RECT to{0, at, static_cast<SHORT>(width - 1), at};
        WriteConsoleOutputW(session.out, cells.data(), size, COORD{0, row}, &to);
        if (user.dwSize.X > width) {
            DWORD filled = 0;
            const COORD from{width, at};
            const DWORD rest = static_cast<DWORD>(user.dwSize.X - width);
            FillConsoleOutputCharacterW(session.out, L' ', rest, from, &filled);
            FillConsoleOutputAttribute(session.out, session.info.wAttributes, rest, from, &filled);
        }
    }
    WriteConsoleW(session.out, L"\r\n", 2, &written, nullptr);
}

void end_held()
{
    if (!session.begun || session.ended)
        return;
    session.ended = true;
    // The user's buffer gets its colours, cursor and modes back while the
    // terminal still shows its alternate screen: a console that redraws on
    // each change (wine's) then redraws where nobody sees it, and leaving the
    // alternate screen last brings back what the terminal showed before.
    if (session.screen)
        SetConsoleActiveScreenBuffer(session.out);
    SetConsoleTextAttribute(session.out, session.info.wAttributes);
    SetConsoleCursorPosition(session.out, session.info.dwCursorPosition);
    if (session.cursor.dwSize)
        SetConsoleCursorInfo(session.out, &session.cursor);
    if (session.in_is_console)
        SetConsoleMode(session.in, session.in_mode);
    if (session.screen) {
        if (session.alternate)
            write_sequence(session.out, session.out_mode, L"\x1b[?1049l");
        hand_back_the_picture();
        CloseHandle(session.screen);
        session.screen = nullptr;
    }
    SetConsoleMode(session.out, session.out_mode);
}

}  // namespace

}  // namespace zelk
