// The PC speaker and the clock it is timed by.
#pragma once

namespace zelk {

void speaker_tone(int hertz);  // sounds until silenced
void speaker_silence();
void speaker_wait(int milliseconds);  // a real wait; the screen is shown first

// A tone of `hertz` for `milliseconds`, then silence is NOT implied.
inline void speaker_sound_for(int hertz, int milliseconds)
{
    speaker_tone(hertz);
    speaker_wait(milliseconds);
}

}  // namespace zelk
