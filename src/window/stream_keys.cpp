/*
 * Alternates between decoding and reading until a key is complete or input ends.
 */
#include "window/stream_keys.h"

#include <algorithm>

namespace zelk {

int escape_time_left(long long last_byte_ms, long long now_ms)
{
    long long left = last_byte_ms + escape_wait_ms - now_ms;
    // Last byte at 100: at 130, 20 remain; at 170, 0.
    return static_cast<int>(std::clamp<long long>(left, 0, escape_wait_ms));
}

int next_stream_key(KeyDecoder& decoder, const KeyStreamInput& input)
{
    for (;;) {
        if (auto key = decoder.next())
            return *key;
        if (input.ended()) {
            // Leftover bytes may still become keys, handed out before -1.
            decoder.expire();
            if (decoder.has_key())
                continue;
            return -1;
        }
        int timeout = decoder.waiting() ? input.escape_time_left() : -1;
        if (!input.take(timeout))
            decoder.expire();
    }
}

}  // namespace zelk
