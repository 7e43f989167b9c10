// Portable: built into the Windows test program too (tests/windows.cmake).
#include "support/scripted_backend.h"

#include "window/key_values.h"

namespace zelk {

void ScriptedBackend::push_text(const std::string& text)
{
    for (unsigned char c : text)
        keys.push_back(key_value_for_char(c));
}

int ScriptedBackend::read_key()
{
    // Called before the list is tested, so a hook can still add the key that is then given.
    if (on_read_key)
        on_read_key();
    if (keys.empty())
        return -1;
    int value = keys.front();
    keys.pop_front();
    if (typed_ahead > 0)
        --typed_ahead;
    return value;
}

void ScriptedBackend::close_tone()
{
    // A tone is recorded when it ends, with the waits made meanwhile: tone(440), waits of 50 and
    // 30, then silence() gives {440, 80}. With nothing sounding, nothing is recorded.
    if (sounding_)
        tones.push_back({sounding_, sounded_ms_});
    sounding_ = 0;
    sounded_ms_ = 0;
}

void ScriptedBackend::tone(int hertz)
{
    close_tone();
    sounding_ = hertz;
}

void ScriptedBackend::silence() { close_tone(); }

void ScriptedBackend::wait_ms(int milliseconds)
{
    // The hook sees `waits` still without this wait.
    if (on_wait)
        on_wait(milliseconds);
    waits.push_back(milliseconds);
    if (sounding_)
        sounded_ms_ += milliseconds;
}

void ScriptedBackend::run_shell()
{
    ++shells;
    if (on_shell)
        on_shell();
}

}  // namespace zelk
