// The console on a terminal: the screen memory drawn with ANSI sequences,
// keys decoded from the terminal's bytes, the bell for the speaker, and the
// command shell run on the terminal itself.
//
// The terminal is in raw mode while the program runs and is handed back as
// it was found on every way out: leave(), every signal whose default ends
// the process (restored, the cursor below the picture, then the signal again
// with its default action; terminal_signals.h lists them) and crashes
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT).
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>

#include "window/console_backend.h"
#include "window/key_table.h"
#include "window/stream_keys.h"
#include "window/terminal_presenter.h"

namespace zelk {

class TerminalBackend final : public ConsoleBackend {
public:
    // Bracketed paste: the terminal marks a paste, which is then decoded as
    // typed keys (the marks themselves are no keys), on while the program
    // has the terminal.
    static constexpr const char* paste_marks_on = "\x1b[?2004h";
    static constexpr const char* paste_marks_off = "\x1b[?2004l";

    // `in_fd`: where keys come from (-1: none); raw mode when it is a
    // terminal. `out_fd`: where the picture goes (-1: nowhere, and then
    // there is no bell, waits take no time and no shell runs).
    TerminalBackend(int in_fd, int out_fd, KeyDialect dialect);
    TerminalBackend(int in_fd, int out_fd);  // dialect from TERM
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present() override;
    bool key_waiting() override;
    int read_key() override;
    bool key_input_ended() const override { return in_ >= 0 && input_ended_; }
    bool keys_piped() const override { return in_ >= 0 && !raw_; }
    void tone(int hertz) override;
    void silence() override {}
    void set_key_room(std::size_t keys) override;
    void wait_ms(int milliseconds) override;
    void bell() override;
    void run_shell() override;
    void leave() override;

private:
    void enter_raw();
    void leave_raw();
    // Reads what the input has, waiting at most `timeout_ms` (-1: forever)
    // for the first byte. False when the time ran out with nothing read.
    bool take_input(int timeout_ms);
    // Everything the terminal has for us now goes into the keyboard.
    void take_typed_ahead();
    void write_out(const std::string& bytes);
    void follow_resize();
    void ring();
    // Fed bytes may have overflowed the keyboard: the bell says so.
    void feed(std::string_view bytes);

    int in_;
    int out_;
    bool out_is_terminal_ = false;
    bool raw_ = false;
    bool guarding_ = false;  // signal handlers are installed for this backend
    bool left_ = false;
    bool input_ended_ = false;
    termios saved_{};
    KeyDecoder decoder_;
    TerminalPicture picture_;
    long long last_byte_ms_ = 0;
    long long last_bell_ms_ = 0;
    bool rang_since_key_ = false;
    bool paste_marks_ = false;  // the terminal was asked to mark pastes
};

}  // namespace zelk
