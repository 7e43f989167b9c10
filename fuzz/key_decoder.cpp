// Terminal input of any bytes, in reads of any sizes: the decoder holds
// back only a short tail, nothing is left waiting once the timer runs out,
// and the keys do not depend on how the bytes were split into reads (but
// for escape sequences too long to be anybody's key: those are dropped in
// pieces as they come, so where a read ends decides what their tail gives).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scratch.h"
#include "window/key_table.h"

using namespace zelk;

namespace {

// An ESC [ or ESC O followed by more parameter bytes than a key has.
bool has_overlong_sequence(std::string_view bytes)
{
    for (std::size_t at = 0; (at = bytes.find('\x1B', at)) != std::string_view::npos; ++at) {
        std::size_t run = 0;
        for (std::size_t i = at + 2; i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F; ++i)
            ++run;
        // A little short of the longest, as Alt may add an ESC in front.
        if (at + 1 < bytes.size() && (bytes[at + 1] == '[' || bytes[at + 1] == 'O') && run >= 24)
            return true;
    }
    return false;
}

std::vector<std::uint16_t> drain(KeyDecoder& decoder)
{
    std::vector<std::uint16_t> keys;
    while (auto key = decoder.next())
        keys.push_back(*key);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const KeyDialect dialect = data[0] & 1 ? KeyDialect::rxvt : KeyDialect::standard;
    const std::uint8_t split = data[1];
    std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const KeyTable& table = key_table(dialect);
    KeyMatch match = match_key(table, bytes);
    if (match.kind == KeyMatchKind::complete)
        ZELK_FUZZ_CHECK(match.length > 0 && match.length <= bytes.size());
    KeyMatch longest = longest_key(table, bytes);
    if (longest.kind == KeyMatchKind::complete)
        ZELK_FUZZ_CHECK(longest.length > 0 && longest.length <= bytes.size());
    int unit = input_unit_length(bytes);
    ZELK_FUZZ_CHECK(unit >= -1 && unit <= static_cast<int>(bytes.size()));

    // All at once.
    KeyDecoder whole(dialect);
    whole.feed(bytes);
    ZELK_FUZZ_CHECK(whole.pending_bytes() <= 64);
    std::vector<std::uint16_t> at_once = drain(whole);
    whole.expire();
    ZELK_FUZZ_CHECK(!whole.waiting());
    for (std::uint16_t key : drain(whole))
        at_once.push_back(key);

    // In reads of 1 to 16 bytes, the sizes cycling by `split`.
    KeyDecoder pieces(dialect);
    std::vector<std::uint16_t> piecewise;
    std::size_t at = 0;
    for (unsigned n = 0; at < bytes.size(); ++n) {
        std::size_t length = 1 + ((split >> (n % 8)) * 7 + n) % 16;
        pieces.feed(bytes.substr(at, length));
        at += length;
        ZELK_FUZZ_CHECK(pieces.pending_bytes() <= 64);
        for (std::uint16_t key : drain(pieces))
            piecewise.push_back(key);
    }
    pieces.expire();
    ZELK_FUZZ_CHECK(!pieces.waiting());
    for (std::uint16_t key : drain(pieces))
        piecewise.push_back(key);
    if (!has_overlong_sequence(bytes))
        ZELK_FUZZ_CHECK(piecewise == at_once);
    return 0;
}
