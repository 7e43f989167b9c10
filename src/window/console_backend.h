// The platform behind the console: where the screen memory is shown, where
// keys come from, how tones sound and how a command shell runs. Two faces:
// the platform's own (a terminal on POSIX systems, the console on Windows,
// or neither at all, for a BBS script) and a scripted console for tests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelk {

class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;

    // Brings the visible picture up to date with the screen memory, the
    // cursor place and its visibility. Called before every wait.
    virtual void present() = 0;

    // True when a key is waiting (never blocks).
    virtual bool key_waiting() = 0;

    // The next BIOS key value, waiting for it; -1 when no key can ever come
    // (no terminal, or the input has ended).
    virtual int read_key() = 0;

    // True once keys came from an input that has ended (a pipe or a file
    // read to its end, a terminal hung up); false while there never was an
    // input or it is still open. Tells "the keys ran out" from "no keys".
    virtual bool key_input_ended() const { return false; }

    // True when keys come from a pipe or a file, a script of what the sysop
    // would type, rather than from someone at a keyboard: nobody sees a box
    // that waits for a key, so a failure ends the run and says why.
    virtual bool keys_piped() const { return false; }

    // How many keys the keyboard holds for the program: `keys`, or the
    // PC's 15 when that is more (0: the 15 again). Keys that come while it
    // is full are dropped, and the bell rings for them.
    virtual void set_key_room(std::size_t keys) { static_cast<void>(keys); }

    // The speaker: a tone until silenced, silence, and real waits.
    virtual void tone(int hertz) = 0;
    virtual void silence() = 0;
    virtual void wait_ms(int milliseconds) = 0;

    // BEL written to the console.
    virtual void bell() = 0;

    // Runs an interactive command interpreter on the cleared screen and waits
    // for it to end; the screen memory is shown again afterwards.
    virtual void run_shell() = 0;

    // Called once on the way out, after the exit handler: leave the platform
    // as it was found, the last picture still visible.
    virtual void leave() = 0;
};

// The backend in force. Until one is installed, a silent one that has no
// keys and shows nothing.
ConsoleBackend& console_backend();
void set_console_backend(ConsoleBackend* backend);

}  // namespace zelk
