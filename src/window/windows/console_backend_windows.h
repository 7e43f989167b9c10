// The console on a Windows console: the screen memory drawn with
// WriteConsoleOutputW into a screen buffer of the program's own, keys taken
// from the console's key events, the speaker through Beep, and the command
// shell run on that buffer.
//
// The console is handed back as it was found (its buffer with its size and
// contents, its modes, colours and cursor) on every way out: leave(), a
// Ctrl-Break, a Ctrl-C that is no key, and the console closed
// (console_guard.h).
//
// When standard input is no console, keys come from its bytes, decoded as a
// terminal's are; when standard output is no console, nothing is shown, no
// bell rings, waits take no time and no shell runs.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>

#include "window/console_backend.h"
#include "window/key_table.h"
#include "window/stream_keys.h"
#include "window/screen.h"

namespace zelk {

class WindowsConsoleBackend final : public ConsoleBackend {
public:
    // `in`: where keys come from (nullptr: none), a console or a byte
    // stream. `out`: the console to show the picture on (nullptr: none).
    WindowsConsoleBackend(HANDLE in, HANDLE out);
    ~WindowsConsoleBackend() override;
    WindowsConsoleBackend(const WindowsConsoleBackend&) = delete;
    WindowsConsoleBackend& operator=(const WindowsConsoleBackend&) = delete;

    void present() override;
    bool key_waiting() override;
    int read_key() override;
    bool key_input_ended() const override { return input_ != Input::none && input_ended_; }
    bool keys_piped() const override { return input_ == Input::stream; }
    void tone(int hertz) override { hertz_ = hertz; }
    void silence() override { hertz_ = 0; }
    void set_key_room(std::size_t keys) override;
    void wait_ms(int milliseconds) override;
    void bell() override;
    void run_shell() override;
    void leave() override;

private:
    enum class Input { none, console, stream };

    // Waits at most `timeout_ms` (INFINITE: forever) for console events and
    // takes every one there is. False when the time ran out with none.
    bool take_console_events(DWORD timeout_ms);
    void take_event(const INPUT_RECORD& record);
    // Reads what the stream has; false when `timeout_ms` passed with nothing.
    bool take_stream_bytes(DWORD timeout_ms);
    void draw();

    HANDLE in_;
    HANDLE out_;
    Input input_ = Input::none;
    bool showing_ = false;  // the console session is ours
    bool guarding_ = false;
    bool left_ = false;
    bool input_ended_ = false;
    bool resized_ = false;
    bool input_is_pipe_ = false;
    std::deque<std::uint16_t> keyboard_;  // keys from the console
    std::size_t key_room_ = keyboard_room;
    bool dropped_ = false;  // keys were dropped since the bell last rang for them
    KeyDecoder decoder_;                  // keys from a stream
    ScreenMemory shown_{};
    bool shown_known_ = false;
    COORD cursor_place_{-1, -1};
    int cursor_visible_ = -1;  // unknown
    int hertz_ = 0;
    unsigned long long last_byte_ms_ = 0;
    unsigned long long last_bell_ms_ = 0;
    bool rang_since_key_ = false;
};

}  // namespace zelk
