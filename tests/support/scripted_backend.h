// A console for tests: keys come from a list, nothing waits, and every tone,
// bell and shell start is recorded. The picture is the screen memory itself.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "window/console_backend.h"

namespace zelk {

struct Tone {
    int hertz;
    int milliseconds;  // how long it sounded before the next tone or silence
    friend bool operator==(const Tone&, const Tone&) = default;
};

class ScriptedBackend final : public ConsoleBackend {
public:
    std::deque<int> keys;  // BIOS key values; when empty, no key can come
    // How many keys at the front were typed before the program asked: only
    // those are "waiting" (and thrown away by a flush); the rest are typed
    // when the program waits for them.
    std::size_t typed_ahead = 0;
    std::vector<Tone> tones;
    std::vector<int> waits;  // every wait, in milliseconds
    int bells = 0;
    int shells = 0;
    int presents = 0;
    bool left = false;
    // Called when the shell runs, so a test can look at the screen then.
    void (*on_shell)() = nullptr;
    // Called as the program asks for a key, before it is given: the screen
    // is then what the sysop would be looking at.
    std::function<void()> on_read_key;
    // Called at every wait, with its length, before it is counted.
    std::function<void(int)> on_wait;
    // The keys stand for a pipe or a file rather than a keyboard.
    bool piped = false;

    void push_keys(std::initializer_list<int> values) { keys.insert(keys.end(), values); }
    void push_text(const std::string& text);  // printable characters with PC scan codes

    void present() override { ++presents; }
    bool key_waiting() override { return typed_ahead > 0 && !keys.empty(); }
    int read_key() override;
    void tone(int hertz) override;
    void silence() override;
    void wait_ms(int milliseconds) override;
    bool keys_piped() const override { return piped; }
    void bell() override { ++bells; }
    void run_shell() override;
    void leave() override { close_tone(); left = true; }

private:
    void close_tone();
    int sounding_ = 0;
    int sounded_ms_ = 0;
};

}  // namespace zelk
