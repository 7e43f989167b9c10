// The PC speaker and the clock it is timed by.
#pragma once

namespace zelk {

void speaker_tone(int hertz);  // sounds until silenced
void speaker_silence();
void speaker_wait(int milliseconds);  // a real wait; the screen is shown first

}  // namespace zelk
