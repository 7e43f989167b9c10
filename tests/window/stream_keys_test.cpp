// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/stream_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zelk {
namespace {

// With the last byte at 1000 the wait ends at 1050, so 1030 leaves 20. Later times give 0, not a
// negative number, and a clock that reads earlier than the last byte (400) gives the full 50
// rather than 650.
TEST(EscapeTimeLeft, CountsDownFromTheLastByteAndStopsAtTheEnds)
{
    const struct {
        long long now;
        int want;
    } cases[] = {{1000, 50}, {1001, 49}, {1030, 20}, {1049, 1}, {1050, 0}, {1051, 0}, {99999, 0}, {400, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(escape_time_left(1000, c.now), c.want) << "at " << c.now;
}

// A stream that hands out its pieces one per wait: a piece of bytes, or
// nothing when the wait runs out (std::nullopt). When the pieces are used up
// the input has ended. Every wait asked for is kept.
struct ScriptedStream {
    KeyDecoder decoder;
    std::deque<std::optional<std::string>> pieces;
    std::vector<int> waits;
    // The callbacks say, in this order, whether the input has ended, whether a wait brought bytes,
    // and how long the escape wait still is. They hold this, so the stream must stay in place
    // while they are in use. The fixed 37 is easy to tell from -1 in the recorded waits.
    KeyStreamInput input()
    {
        return {
            [this] { return pieces.empty(); },
            [this](int timeout_ms) {
                waits.push_back(timeout_ms);
                // There must be a piece left, so the caller has to ask for the end of input before
                // it waits.
                std::optional<std::string> piece = pieces.front();
                pieces.pop_front();
                if (piece)
                    decoder.feed(*piece);
                return piece.has_value();
            },
            [] { return 37; },
        };
    }
    std::vector<int> read_all()
    {
        std::vector<int> keys;
        const KeyStreamInput in = input();
        for (int key = next_stream_key(decoder, in); key >= 0; key = next_stream_key(decoder, in))
            keys.push_back(key);
        return keys;
    }
};

constexpr std::nullopt_t quiet = std::nullopt;

// A wait is -1 while nothing is pending and 37 once a sequence has begun: ESC, [ and A in three
// pieces give -1, 37, 37. If the input ends after the ESC there is no second wait, and the key
// comes out at once.
TEST(NextStreamKey, TakesBytesUntilAKeyIsWholeAndWaitsForTheRestOfASequenceOnlyAsLongAsTheEscapeWait)
{
    const struct Case {
        const char* what;
        std::vector<std::optional<std::string>> pieces;
        std::vector<int> keys;
        std::vector<int> waits;
    } cases[] = {
        {"nothing at all", {}, {}, {}},
        {"a key", {"a"}, {0x1E61}, {-1}},
        {"keys in one piece", {"ab"}, {0x1E61, 0x3062}, {-1}},
        {"a sequence in pieces", {"\x1b", "[", "A"}, {0x4800}, {-1, 37, 37}},
        {"a lone Esc when the wait runs out", {"\x1b", quiet, "a"}, {0x011B, 0x1E61}, {-1, 37, -1}},
        {"a lone Esc at the end", {"\x1b"}, {0x011B}, {-1}},
        {"an unfinished sequence at the end: Alt and the key", {"\x1b["}, {0x1A00}, {-1}},
        {"a wait that runs out with nothing pending", {quiet, "a"}, {0x1E61}, {-1, -1}},
    };
    for (const Case& c : cases) {
        ScriptedStream stream;
        stream.pieces.assign(c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(stream.read_all(), c.keys) << c.what;
        EXPECT_EQ(stream.waits, c.waits) << c.what;
    }
}

TEST(NextStreamKey, KeysAlreadyDecodedComeFirstWithoutWaiting)
{
    ScriptedStream stream;
    stream.decoder.feed("ab");
    stream.pieces = {"c"};
    const KeyStreamInput in = stream.input();
    EXPECT_EQ(next_stream_key(stream.decoder, in), 0x1E61);
    EXPECT_EQ(next_stream_key(stream.decoder, in), 0x3062);
    EXPECT_TRUE(stream.waits.empty());
    // The decoder is empty by now, so this call is the first to take a piece from the stream.
    EXPECT_EQ(next_stream_key(stream.decoder, in), 0x2E63);
    EXPECT_EQ(next_stream_key(stream.decoder, in), -1);
}

}  // namespace
}  // namespace zelk
