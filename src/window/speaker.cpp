/*
 * Passes sound requests to the console backend; only a wait presents the screen, before the delay
 * starts.
 */
#include "window/speaker.h"

#include "window/console_backend.h"

namespace zelk {

void speaker_tone(int hertz) { console_backend().tone(hertz); }

void speaker_silence() { console_backend().silence(); }

void speaker_wait(int milliseconds)
{
    ConsoleBackend& backend = console_backend();
    backend.present();
    backend.wait_ms(milliseconds);
}

}  // namespace zelk
