// What the sysop was looking at each time the program asked for a key or
// waited: the screen and the console state of that moment, kept through
// the scripted console's on_read_key and on_wait hooks.
#pragma once
#include <vector>

#include "support/scripted_backend.h"
#include "window/console.h"
#include "window/screen.h"

namespace zelk::test {

class ScreenWatch {
public:
    struct Moment {
        ScreenMemory screen;
        ConsoleState console;
        int key;  // the key the program got (-1: none left); 0 for a wait
        int wait_ms;
    };

    // Takes over the backend's on_read_key and on_wait; the moments so far
    // are forgotten.
    void follow(ScriptedBackend& backend);

    // The moment the program asked for the nth (from 0) key equal to `key`.
    const Moment& when_read(int key, int nth = 0) const;
    // The moment of the nth wait of `milliseconds`.
    const Moment& when_waited(int milliseconds, int nth = 0) const;

    std::vector<Moment> moments;
};

}  // namespace zelk::test
