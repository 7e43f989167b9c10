// Turns the screen memory into terminal output: each cell as the UTF-8 glyph
// of its code page 437 byte in ANSI colours, sending only what changed since
// the last frame. It keeps a copy of what the terminal shows, as tmux keeps
// a grid per pane and tty.c sends the difference.
//
// The picture is drawn at the top left of the terminal. A terminal smaller
// than 80x25 shows the part that fits; the rest is not sent (nothing wraps or
// scrolls), and a change of size redraws everything.
#pragma once
#include <cstdint>
#include <string>

#include "window/screen.h"

namespace zelk {

// Screen coordinates, 1-based.
struct TerminalCursor {
    int column = 1;
    int row = 1;
    bool visible = true;
};

// What the terminal is showing, as far as the presenter knows it.
struct TerminalPicture {
    Cell shown[screen_height][screen_width];
    bool known = false;  // false: the next frame clears and draws everything
    int columns = screen_width;
    int rows = screen_height;
    int at_column = 0, at_row = 0;  // where the terminal's cursor stands; 0: unknown
    int attr = -1;                  // the attribute the terminal draws in; -1: its defaults
    bool cursor_shown = false;
};

// Forget what the terminal shows (first frame, after a command shell).
void picture_invalidate(TerminalPicture& picture);

// A new terminal size (0 or less: the 80x25 the program is made for).
void picture_resize(TerminalPicture& picture, int columns, int rows);

// The bytes that bring the terminal from what it shows to `memory` with the
// cursor at `cursor`. Empty when nothing changed.
std::string present_frame(TerminalPicture& picture, const ScreenMemory& memory, TerminalCursor cursor);

// The bytes that hand the terminal back: default colours, the cursor at
// `cursor` (kept inside the terminal) and shown. The picture stays.
std::string leave_frame(TerminalPicture& picture, TerminalCursor cursor);

// The bytes that hand the terminal back for good as the program ends:
// default colours, the cursor shown at the first column of the line below
// the picture, so that what the shell writes next starts there and the
// picture stays whole. A terminal no taller than the picture scrolls it up
// one line, as the PC's command prompt did below a full screen.
std::string hand_back_frame(TerminalPicture& picture);

// The same bytes, for a stop or a signal to write from the picture as it
// stands; the picture's record of the terminal is not changed.
std::string hand_back_bytes(const TerminalPicture& picture);

// The SGR parameters of a PC attribute: ANSI colour numbers are the PC's with
// the red and blue bits exchanged; bright text uses 90-97; bit 7 blinks.
std::string attr_sgr(std::uint8_t attr);

}  // namespace zelk
