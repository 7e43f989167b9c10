// Portable: built into the Windows test program too (tests/windows.cmake).
// Terminal input that no keyboard sends: floods of parameter bytes, and
// keys whose bytes come in reads cut anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "window/key_table.h"

namespace zelk {
namespace {

// Takes keys until the decoder has none ready. Bytes of an unfinished key may still be held inside
// it.
std::vector<std::uint16_t> drain(KeyDecoder& decoder)
{
    std::vector<std::uint16_t> keys;
    while (auto key = decoder.next())
        keys.push_back(*key);
    return keys;
}

// The starts open a sequence and a 7 cannot end one, so the decoder sees a single key that goes on
// for 64 KiB. The limit is checked before draining, so it must hold right after a feed.
TEST(KeyDecoderHostile, AFloodOfParameterBytesIsHeldBackOnlyInAShortTail)
{
    for (const std::string& start : {std::string("\x1b["), std::string("\x1bO"), std::string("\x1b\x1b[")}) {
        KeyDecoder decoder;
        decoder.feed(start);
        std::string read(4096, '7');
        for (int i = 0; i < 16; ++i) {  // 64 KiB, far beyond any key
            decoder.feed(read);
            ASSERT_LE(decoder.pending_bytes(), 64u) << i;
            drain(decoder);
        }
        decoder.expire();
        EXPECT_FALSE(decoder.waiting());
    }
}

// Found by fuzzing: the keys of a stream must not depend on how the
// terminal's bytes were cut into reads.
TEST(KeyDecoderHostile, KeysDoNotDependOnWhereReadsEnd)
{
    const std::vector<std::string> pieces = {
        "\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5P", "\x1b[[A", "\x1b\x1b[11~", "\x1b[24;5~", "a", "Z", "\r",
        "\x7f", "\x1bx", "\xc3\xa9", "\xe2\x82\xac", "\x1b[200~", "\x1b[?1;2c", "\x1b[9999999999999999999A",
        "\x1bO9", "\x01", "\x1b[", "\x1b", "\xff", "\x1b[23$",
    };
    for (KeyDialect dialect : {KeyDialect::standard, KeyDialect::rxvt}) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            // The seed fixes both the stream and its cuts, so the number in the failure message is
            // enough to repeat a case.
            std::mt19937 random(seed);
            std::string stream;
            for (int i = 0; i < 40; ++i)
                stream += pieces[random() % pieces.size()];

            KeyDecoder whole(dialect);
            whole.feed(stream);
            std::vector<std::uint16_t> at_once = drain(whole);
            // The timer runs out only at the end, here and for the cut stream. In between it would
            // rightly change the keys, as a lone ESC would stop being the start of one.
            whole.expire();
            for (std::uint16_t key : drain(whole))
                at_once.push_back(key);

            KeyDecoder cut(dialect);
            std::vector<std::uint16_t> in_reads;
            for (std::size_t at = 0; at < stream.size();) {
                // Reads of 1 to 16 bytes, so a cut can fall inside any piece longer than one byte.
                std::size_t length = 1 + random() % 16;
                cut.feed(std::string_view(stream).substr(at, length));
                at += length;
                for (std::uint16_t key : drain(cut))
                    in_reads.push_back(key);
            }
            cut.expire();
            for (std::uint16_t key : drain(cut))
                in_reads.push_back(key);
            ASSERT_EQ(in_reads, at_once) << "seed " << seed;
        }
    }
}

}  // namespace
}  // namespace zelk
