// Terminal input bytes to BIOS key values, the way the PC keyboard would have
// given them. One table per terminal dialect holds every byte sequence the
// program knows; a decoder fed bytes one read at a time takes keys out of it.
//
// A sequence that is a proper prefix of a longer one (a lone Esc, ESC O,
// ESC [ 1 ;) waits for more bytes. The caller runs a short timer restarted at
// every byte; when it expires the waiting bytes are read as the longest
// complete keys they hold, so Esc alone gives 0x011B.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Terminals agree on most sequences; rxvt alone sends its Shift-F1..F10 as
// ESC [ 23 ~ .. 34 ~, where the others mean F11, F12 and the Linux console's
// Shift-F1..F8.
enum class KeyDialect { standard, rxvt };

// The dialect of a terminal by its TERM name (null or empty: standard).
KeyDialect key_dialect_for_term(const char* term);

struct KeyEntry {
    std::string bytes;
    std::uint16_t value;
};

// Sorted by bytes, no two alike.
using KeyTable = std::vector<KeyEntry>;

const KeyTable& key_table(KeyDialect dialect);

enum class KeyMatchKind { complete, need_more, no_match };

struct KeyMatch {
    KeyMatchKind kind;
    std::uint16_t value = 0;  // complete only
    std::size_t length = 0;   // bytes the complete key takes
};

// need_more: `bytes` is a proper prefix of an entry. complete: otherwise the
// longest entry that `bytes` begins with. no_match: neither.
KeyMatch match_key(const KeyTable& table, std::string_view bytes);

// Longest entry that `bytes` begins with, whatever longer entries might follow.
KeyMatch longest_key(const KeyTable& table, std::string_view bytes);

// Length of the escape sequence or UTF-8 character that `bytes` begins with
// (the syntax, not the table): n > 0 complete, 0 still incomplete, -1 none.
int input_unit_length(std::string_view bytes);

class KeyDecoder {
public:
    explicit KeyDecoder(KeyDialect dialect = KeyDialect::standard);

    void feed(std::string_view bytes);

    // The next key the bytes fed so far complete.
    std::optional<std::uint16_t> next();

    bool has_key() const { return !keys_.empty(); }

    // At most `room` decoded keys wait to be taken; keys that come while
    // that many wait are dropped, as a full keyboard buffer drops them.
    // Unlimited until set.
    void limit_keys(std::size_t room) { key_room_ = room; }

    // How many keys were dropped so far for want of room; the count starts
    // again.
    std::size_t take_dropped()
    {
        std::size_t n = dropped_;
        dropped_ = 0;
        return n;
    }

    // Bytes held back, waiting for the rest of a sequence (bounded).
    std::size_t pending_bytes() const { return pending_.size(); }

    // True when bytes wait to see whether more follow (the timer should run).
    bool waiting() const { return !pending_.empty(); }

    // The timer ran out (or the input ended): every waiting byte is read as
    // complete keys now.
    void expire();

private:
    // Takes complete keys off the front of pending_; with `final`, nothing
    // is left waiting.
    void decode(bool final);

    KeyDialect dialect_;  // its table is looked up when bytes come
    std::string pending_;
    std::deque<std::uint16_t> keys_;
    std::size_t key_room_ = static_cast<std::size_t>(-1);
    std::size_t dropped_ = 0;
};

}  // namespace zelk
