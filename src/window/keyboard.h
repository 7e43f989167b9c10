// The BIOS keyboard: 16-bit key values, scan code in the high byte and
// character in the low byte (Enter 0x1C0D, Esc 0x011B, F1 0x3B00).
#pragma once
#include <cstdint>

namespace zelk {

namespace key {
inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t esc = 0x011B;
inline constexpr std::uint16_t backspace = 0x0E08;
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t left = 0x4B00;
inline constexpr std::uint16_t right = 0x4D00;
inline constexpr std::uint16_t f1 = 0x3B00;
inline constexpr std::uint16_t f10 = 0x4400;
inline constexpr std::uint16_t alt_r = 0x1300;
}  // namespace key

// No key can ever come: there is no terminal, or the keys from standard
// input ran out (`ran_out`). Thrown by the reads below, for the mode that
// waited to tell the sysop what that means to it and end the program.
struct NoKeyCanCome {
    bool ran_out;
};

// Waits for the next key; throws NoKeyCanCome when none can come.
std::uint16_t read_key();

// Waits for one character without echo; an extended key gives 0 first and
// its scan code on the next call.
int read_char();

// True when a key is waiting (never blocks): one typed ahead, or the rest of
// a paste. Keys from a pipe or a file are never waiting.
bool key_waiting();

// Discards every key already waiting.
void flush_keyboard();

// While a line of up to `characters` is typed into a field, the keyboard
// holds that many keys and the Enter after them, rather than the 15 of the
// PC's buffer: a terminal hands a paste (or a bracketed paste) over all at
// once, and the field gets it whole. Keys past that room are dropped with
// the bell, as a full keyboard drops them; at the menu the room is 15 again,
// so a flood of keys there stays bounded.
class FieldKeyRoom {
public:
    explicit FieldKeyRoom(int characters);
    ~FieldKeyRoom();
    FieldKeyRoom(const FieldKeyRoom&) = delete;
    FieldKeyRoom& operator=(const FieldKeyRoom&) = delete;
};

}  // namespace zelk
