#include "window/windows/console_backend_windows.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "window/console.h"
#include "window/console_cells.h"
#include "window/console_key_events.h"
#include "window/windows/command_shell.h"
#include "window/windows/console_guard.h"
#include "window/windows/console_session.h"

namespace zelk {
namespace {

unsigned long long now_ms() { return GetTickCount64(); }

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A program that ends before it has drawn anything (GTPATH not set, --help)
// leaves the console as it found it, its own lines included.
bool nothing_drawn_yet()
{
    for (const auto& row : screen().cells)
        for (const Cell& cell : row)
            if (!(cell == Cell{}))
                return false;
    return true;
}

// The frequencies Beep takes.
constexpr int lowest_tone = 37, highest_tone = 32767;

}  // namespace

WindowsConsoleBackend::WindowsConsoleBackend(HANDLE in, HANDLE out)
    : in_(in), out_(out)
{
    if (out_ && console_session_begin(out_, in_ ? in_ : INVALID_HANDLE_VALUE)) {
        showing_ = true;
        guarding_ = console_guard_arm();
    }
    if (in_ && is_console(in_)) {
        // Keys typed to a console with no picture of ours on it are nobody's.
        input_ = showing_ ? Input::console : Input::none;
    } else if (in_ && in_ != INVALID_HANDLE_VALUE) {
        input_ = Input::stream;
        input_is_pipe_ = GetFileType(in_) == FILE_TYPE_PIPE;
    }
}

WindowsConsoleBackend::~WindowsConsoleBackend() { leave(); }

void WindowsConsoleBackend::present()
{
    if (!showing_ || left_ || (!shown_known_ && nothing_drawn_yet()))
        return;
    draw();
}

void WindowsConsoleBackend::draw()
{
    std::lock_guard<std::mutex> held(console_session_lock());
    HANDLE buffer = console_session_screen();
    if (!buffer)
        return;
    // A console resized by the user may have changed our buffer (it says so
    // with an event) or only the window over it (it may not): whichever it
    // did is undone at the next frame, and all is drawn anew.
    if (console_session_keep_size() || resized_) {
        resized_ = false;
        shown_known_ = false;
        cursor_place_ = {-1, -1};
        cursor_visible_ = -1;
    }
    const ScreenMemory& wanted = screen();
    std::optional<Rect> area = shown_known_ ? changed_area(shown_, wanted) : Rect{1, 1, screen_width, screen_height};
    if (area) {
        static CHAR_INFO cells[screen_height][screen_width];
        for (int row = area->top - 1; row < area->bottom; ++row)
            for (int column = area->left - 1; column < area->right; ++column) {
                ConsoleCell cell = console_cell(wanted.cells[row][column]);
                cells[row][column].Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
                cells[row][column].Attributes = cell.attributes;
            }
        SMALL_RECT region{static_cast<SHORT>(area->left - 1), static_cast<SHORT>(area->top - 1),
                          static_cast<SHORT>(area->right - 1), static_cast<SHORT>(area->bottom - 1)};
        if (WriteConsoleOutputW(buffer, &cells[0][0], COORD{screen_width, screen_height},
                                COORD{region.Left, region.Top}, &region)) {
            shown_ = wanted;
            shown_known_ = true;
        }
    }
    const ConsoleState& s = console_state();
    COORD place{static_cast<SHORT>(std::clamp(s.left + s.x - 1, 1, screen_width) - 1),
                static_cast<SHORT>(std::clamp(s.top + s.y - 1, 1, screen_height) - 1)};
    if (place.X != cursor_place_.X || place.Y != cursor_place_.Y) {
        if (SetConsoleCursorPosition(buffer, place))
            cursor_place_ = place;
    }
    int visible = s.cursor_visible ? 1 : 0;
    if (visible != cursor_visible_) {
        CONSOLE_CURSOR_INFO info{
            static_cast<DWORD>(cursor_size_percent(normal_cursor_first_line, normal_cursor_last_line)),
            s.cursor_visible ? TRUE : FALSE};
        if (SetConsoleCursorInfo(buffer, &info))
            cursor_visible_ = visible;
    }
}

void WindowsConsoleBackend::take_event(const INPUT_RECORD& record)
{
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_ = true;
        return;
    }
    if (record.EventType != KEY_EVENT)
        return;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    ConsoleKeyEvent event{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                          static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
    std::optional<std::uint16_t> value = bios_key_for_event(event);
    if (!value)
        return;
    int times = event.key_down ? std::max<int>(1, k.wRepeatCount) : 1;
    // A paste comes as many key events at once: a full keyboard drops
    // what comes, with the bell.
    for (int i = 0; i < times; ++i) {
        if (keyboard_.size() < key_room_)
            keyboard_.push_back(*value);
        else
            dropped_ = true;
    }
}

void WindowsConsoleBackend::set_key_room(std::size_t keys) { key_room_ = std::max(keys, keyboard_room); }

bool WindowsConsoleBackend::take_console_events(DWORD timeout_ms)
{
    DWORD ready = WaitForSingleObject(in_, timeout_ms);
    if (ready == WAIT_TIMEOUT)
        return false;
    if (ready != WAIT_OBJECT_0) {
        input_ended_ = true;
        return true;
    }
    INPUT_RECORD records[64];
    for (int round = 0; round < 64; ++round) {
        DWORD count = 0, taken = 0;
        if (!GetNumberOfConsoleInputEvents(in_, &count)) {
            input_ended_ = true;
            break;
        }
        if (count == 0)
            break;
        if (!ReadConsoleInputW(in_, records, std::min<DWORD>(count, 64), &taken)) {
            input_ended_ = true;
            break;
        }
        for (DWORD i = 0; i < taken; ++i)
            take_event(records[i]);
    }
    if (dropped_) {
        dropped_ = false;
        bell();
    }
    if (resized_)
        present();
    return true;
}

bool WindowsConsoleBackend::take_stream_bytes(DWORD timeout_ms)
{
    if (input_is_pipe_ && timeout_ms != INFINITE) {
        // A pipe's read cannot time out: what it holds is looked at until
        // the escape wait has passed.
        unsigned long long until = now_ms() + timeout_ms;
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
                if (GetLastError() == ERROR_BROKEN_PIPE) {
                    input_ended_ = true;
                    return true;
                }
                break;  // no pipe to look into after all: a plain read
            }
            if (available > 0)
                break;
            if (now_ms() >= until)
                return false;
            Sleep(1);
        }
    }
    char bytes[256];
    DWORD got = 0;
    if (!ReadFile(in_, bytes, sizeof bytes, &got, nullptr) || got == 0) {
        input_ended_ = true;  // the end of a file, or the writer gone
        return true;
    }
    decoder_.feed(std::string_view(bytes, got));
    last_byte_ms_ = now_ms();
    return true;
}

bool WindowsConsoleBackend::key_waiting()
{
    // Keys from a pipe or a file are a script, each key at the moment the
    // program asks for it: none is typed ahead.
    if (input_ != Input::console || input_ended_)
        return false;
    if (keyboard_.empty())
        take_console_events(0);
    return !keyboard_.empty();
}

int WindowsConsoleBackend::read_key()
{
    switch (input_) {
    case Input::none:
        return -1;
    case Input::console:
        for (;;) {
            if (!keyboard_.empty()) {
                std::uint16_t key = keyboard_.front();
                keyboard_.pop_front();
                rang_since_key_ = false;
                return key;
            }
            if (input_ended_)
                return -1;
            take_console_events(INFINITE);
        }
    case Input::stream:
        break;
    }
    const KeyStreamInput input{
        [this] { return input_ended_; },
        [this](int timeout_ms) {
            return take_stream_bytes(timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
        },
        [this] {
            return escape_time_left(static_cast<long long>(last_byte_ms_), static_cast<long long>(now_ms()));
        },
    };
    int key = next_stream_key(decoder_, input);
    if (key >= 0)
        rang_since_key_ = false;
    return key;
}

void WindowsConsoleBackend::wait_ms(int milliseconds)
{
    if (!showing_ || left_ || milliseconds <= 0)
        return;  // nothing on show, nothing to wait for
    present();
    if (hertz_ >= lowest_tone && hertz_ <= highest_tone) {
        // Beep sounds for as long as it waits; keys typed meanwhile stay in
        // the console until they are read.
        if (Beep(static_cast<DWORD>(hertz_), static_cast<DWORD>(milliseconds)))
            return;
    }
    unsigned long long until = now_ms() + static_cast<unsigned long long>(milliseconds);
    for (unsigned long long now = now_ms(); now < until; now = now_ms()) {
        // Keys typed meanwhile go into the keyboard, as they did on the PC.
        if (input_ == Input::console && !input_ended_)
            take_console_events(static_cast<DWORD>(until - now));
        else
            Sleep(static_cast<DWORD>(until - now));
    }
    present();
}

void WindowsConsoleBackend::bell()
{
    if (!showing_ || left_)
        return;
    unsigned long long now = now_ms();
    if (rang_since_key_ && now - last_bell_ms_ < static_cast<unsigned long long>(bell_gap_ms))
        return;
    std::lock_guard<std::mutex> held(console_session_lock());
    HANDLE buffer = console_session_screen();
    DWORD written = 0;
    WriteConsoleW(buffer ? buffer : out_, L"\a", 1, &written, nullptr);
    last_bell_ms_ = now;
    rang_since_key_ = true;
}

void WindowsConsoleBackend::run_shell()
{
    if (!showing_ || left_)
        return;
    // The shell starts on the screen just shown (cleared, with its line for
    // the sysop) and goes on from where its cursor stands.
    draw();
    HANDLE buffer = nullptr;
    {
        std::lock_guard<std::mutex> held(console_session_lock());
        buffer = console_session_screen();
        if (buffer) {
            CONSOLE_CURSOR_INFO normal{
                static_cast<DWORD>(cursor_size_percent(normal_cursor_first_line, normal_cursor_last_line)), TRUE};
            SetConsoleCursorInfo(buffer, &normal);
        }
    }
    if (!buffer)
        return;
    if (guarding_)
        console_guard_in_charge(false);
    console_session_lend();
    run_command_interpreter(in_ ? in_ : GetStdHandle(STD_INPUT_HANDLE), buffer);
    console_session_take_back();
    if (guarding_)
        console_guard_in_charge(true);
    // Everything is drawn anew: the shell wrote over our picture.
    shown_known_ = false;
    cursor_place_ = {-1, -1};
    cursor_visible_ = -1;
    keyboard_.clear();
    present();
}

void WindowsConsoleBackend::leave()
{
    if (left_)
        return;
    left_ = true;
    if (showing_)
        console_session_end();
    if (guarding_)
        console_guard_disarm();
    guarding_ = false;
}

}  // namespace zelk
