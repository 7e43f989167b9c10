// Portable: built into the Windows test program too (tests/windows.cmake).
#include "support/screen_watch.h"

#include <gtest/gtest.h>

namespace zelk::test {

void ScreenWatch::follow(ScriptedBackend& backend)
{
    moments.clear();
    // The hook runs before the key leaves the list, so the front is the one about to be given.
    // Both lambdas hold `this`: the watch must stay where it is while the backend can still call
    // them.
    backend.on_read_key = [this, &backend] {
        moments.push_back({screen(), console_state(), backend.keys.empty() ? -1 : backend.keys.front(), 0});
    };
    backend.on_wait = [this](int milliseconds) { moments.push_back({screen(), console_state(), 0, milliseconds}); };
}

const ScreenWatch::Moment& ScreenWatch::when_read(int key, int nth) const
{
    for (const Moment& m : moments)
        if (m.wait_ms == 0 && m.key == key && nth-- == 0)
            return m;
    ADD_FAILURE() << "the program never asked for key 0x" << std::hex << key;
    return moments.back();
}

const ScreenWatch::Moment& ScreenWatch::when_waited(int milliseconds, int nth) const
{
    for (const Moment& m : moments)
        if (m.wait_ms == milliseconds && nth-- == 0)
            return m;
    ADD_FAILURE() << "the program never waited " << milliseconds << " ms";
    return moments.back();
}

}  // namespace zelk::test
