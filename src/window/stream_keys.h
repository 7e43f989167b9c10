// Keys from a stream of bytes (a terminal, a pipe, a file), read the same
// way whichever console the program runs on: the keys the decoder has, else
// more bytes; an unfinished sequence is read as it stands once the escape
// wait has passed with nothing more, and when the input has ended.
#pragma once
#include <cstddef>
#include <functional>

#include "window/key_table.h"

namespace zelk {

// How long bytes of an unfinished sequence wait for the rest, restarted at
// every byte; a lone Esc is an Esc key once this has passed.
inline constexpr int escape_wait_ms = 50;
// A bell rings at most once in this time unless a key was read between.
inline constexpr int bell_gap_ms = 500;
// The keys a keyboard holds for the program, as many as the PC's keyboard
// buffer held; keys typed while it is full are dropped.
inline constexpr std::size_t keyboard_room = 15;

// What is left at `now_ms` of the escape wait of a sequence whose last byte
// came at `last_byte_ms`: 0 to escape_wait_ms (a clock that went back does
// not make it longer).
int escape_time_left(long long last_byte_ms, long long now_ms);

// Where the bytes come from.
struct KeyStreamInput {
    // True once no more bytes will come.
    std::function<bool()> ended;
    // Waits at most `timeout_ms` (-1: for as long as it takes) for bytes and
    // feeds the decoder what came; false when the time ran out with nothing.
    std::function<bool(int timeout_ms)> take;
    // What is left of the escape wait since the last byte taken.
    std::function<int()> escape_time_left;
};

// The next key, waiting for it; -1 once the input has ended and the decoder
// has no key left.
int next_stream_key(KeyDecoder& decoder, const KeyStreamInput& input);

}  // namespace zelk
