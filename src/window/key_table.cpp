#include "window/key_table.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "window/bios_keys.h"
#include "window/cp437.h"
#include "window/key_values.h"

namespace zelk {
namespace {

constexpr char esc = '\x1b';

using bios::function_key, bios::f11, bios::f12, bios::up, bios::down, bios::right, bios::left, bios::home,
    bios::end, bios::page_up, bios::page_down, bios::insert, bios::del;

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4). The BIOS has
// one value per key and gives Alt precedence over Ctrl over Shift.
KeyModifier xterm_modifier(int m)
{
    int bits = m - 1;
    if (bits & 2)
        return KeyModifier::alt;
    if (bits & 4)
        return KeyModifier::ctrl;
    return KeyModifier::shift;
}

class TableBuilder {
public:
    void add(std::string bytes, std::uint16_t value) { entries_[std::move(bytes)] = value; }

    // One form of a special key; the plain form also comes prefixed with
    // ESC, as terminals that send Alt as a prefix deliver Alt with that key.
    void add_key(const std::string& bytes, const BiosKey& key, KeyModifier mod)
    {
        add(bytes, bios_value(key, mod));
        if (mod == KeyModifier::plain)
            add(std::string(1, esc) + bytes, key.alt);
    }

    // "ESC [ 1 ; m P" style: `head` and `tail` around the modifier digit.
    void add_modified(const std::string& head, const std::string& tail, const BiosKey& key)
    {
        for (int m = 2; m <= 8; ++m)
            add(head + static_cast<char>('0' + m) + tail, bios_value(key, xterm_modifier(m)));
    }

    KeyTable finish() const
    {
        KeyTable table;
        table.reserve(entries_.size());
        for (const auto& [bytes, value] : entries_)
            table.push_back({bytes, value});
        return table;  // std::map keeps them sorted
    }

private:
    std::map<std::string, std::uint16_t> entries_;
};

std::string csi(const std::string& rest) { return std::string{esc, '['} + rest; }
std::string ss3(const std::string& rest) { return std::string{esc, 'O'} + rest; }

// The keys whose sequences are "ESC [ n ~", with their VT220 numbers.
struct TildeKey {
    int number;
    BiosKey key;
};

void add_plain_bytes(TableBuilder& t)
{
    for (int c = 0; c < 0x80; ++c)
        t.add(std::string(1, static_cast<char>(c)), key_value_for_char(static_cast<unsigned char>(c)));
    t.add(std::string(1, '\0'), 0x0300);  // Ctrl-@ is Ctrl-2 on the PC
    t.add("\r", 0x1C0D);
    t.add("\n", 0x1C0D);
    t.add("\x7f", 0x0E08);
    t.add("\b", 0x0E08);
    t.add("\x1c", 0x2B1C);
    t.add("\x1d", 0x1B1D);
    t.add("\x1e", 0x071E);
    t.add("\x1f", 0x0C1F);
}

void add_alt_prefixed(TableBuilder& t)
{
    for (int c = 0x20; c < 0x7F; ++c) {
        std::uint16_t value = c == ' ' ? key_value_for_char(' ') : alt_value_for_char(static_cast<unsigned char>(c));
        if (value)
            t.add(std::string{esc, static_cast<char>(c)}, value);
    }
    t.add(std::string{esc, '\x7f'}, 0x0E00);
    t.add(std::string{esc, '\b'}, 0x0E00);
    t.add(std::string{esc, '\t'}, 0xA500);
    t.add(std::string{esc, '\r'}, 0x1C00);
}

// F1 to F4 as SS3 P to S, with modifiers; the Linux console's F1 to F5.
void add_first_function_keys(TableBuilder& t)
{
    const std::string pqrs = "PQRS";
    for (int n = 1; n <= 4; ++n) {
        std::string final(1, pqrs[n - 1]);
        t.add_key(ss3(final), function_key(n), KeyModifier::plain);
        t.add_modified(csi("1;"), final, function_key(n));
        t.add_modified(ss3(""), final, function_key(n));  // older xterm: ESC O 2 P
    }
    for (int n = 1; n <= 5; ++n)  // the Linux console
        t.add_key(csi("[") + static_cast<char>('A' + n - 1), function_key(n), KeyModifier::plain);
}

void add_tilde_keys(TableBuilder& t)
{
    const TildeKey tilde_keys[] = {
        {11, function_key(1)}, {12, function_key(2)}, {13, function_key(3)}, {14, function_key(4)},
        {15, function_key(5)}, {17, function_key(6)}, {18, function_key(7)}, {19, function_key(8)},
        {20, function_key(9)}, {21, function_key(10)}, {23, f11}, {24, f12},
        {1, home}, {2, insert}, {3, del}, {4, end}, {5, page_up}, {6, page_down}, {7, home}, {8, end},
    };
    for (const TildeKey& k : tilde_keys) {
        std::string number = std::to_string(k.number);
        t.add_key(csi(number + "~"), k.key, KeyModifier::plain);
        t.add_modified(csi(number + ";"), "~", k.key);
        t.add(csi(number + "^"), k.key.ctrl);  // rxvt: Ctrl ends in ^, Shift in $, Ctrl-Shift in @
        t.add(csi(number + "$"), k.key.shift);
        t.add(csi(number + "@"), k.key.ctrl);
    }
}

// Shifted function keys as separate numbers: the Linux console sends
// F13.. for Shift-F1..F8; rxvt starts Shift-F1 at F11's number.
void add_shifted_function_keys(TableBuilder& t, KeyDialect dialect)
{
    const int shifted_numbers[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    int first = dialect == KeyDialect::rxvt ? 0 : 2;
    for (int i = first; i < 10; ++i) {
        BiosKey key = function_key(i - first + 1);
        std::string number = std::to_string(shifted_numbers[i]);
        t.add(csi(number + "~"), key.shift);
        std::string alt_sequence(1, esc);
        alt_sequence += csi(number + "~");
        t.add(alt_sequence, key.alt);
        t.add(csi(number + "^"), key.ctrl);
        t.add(csi(number + "@"), key.ctrl);
    }
    if (dialect == KeyDialect::rxvt) {
        t.add(csi("23$"), f11.shift);
        t.add(csi("24$"), f12.shift);
    }
}

void add_function_keys(TableBuilder& t, KeyDialect dialect)
{
    add_first_function_keys(t);
    add_tilde_keys(t);
    add_shifted_function_keys(t, dialect);
}

void add_cursor_keys(TableBuilder& t)
{
    const struct {
        char final;
        BiosKey key;
    } letters[] = {{'A', up}, {'B', down}, {'C', right}, {'D', left}, {'H', home}, {'F', end}};
    for (const auto& k : letters) {
        std::string final(1, k.final);
        t.add_key(csi(final), k.key, KeyModifier::plain);
        t.add_key(ss3(final), k.key, KeyModifier::plain);
        t.add_modified(csi("1;"), final, k.key);
    }
    const BiosKey arrows[] = {up, down, right, left};
    for (int i = 0; i < 4; ++i) {  // rxvt: Shift ESC [ a, Ctrl ESC O a
        t.add(csi(std::string(1, static_cast<char>('a' + i))), arrows[i].shift);
        t.add(ss3(std::string(1, static_cast<char>('a' + i))), arrows[i].ctrl);
    }
    t.add(csi("Z"), 0x0F00);  // Shift-Tab
}

void add_keypad(TableBuilder& t)
{
    for (int d = 0; d < 10; ++d)
        t.add(ss3(std::string(1, static_cast<char>('p' + d))), bios::keypad_digits[d]);
    t.add(ss3("n"), bios::keypad_point);
    t.add(ss3("M"), 0x1C0D);
    t.add(ss3("k"), bios::keypad_plus);
    t.add(ss3("m"), bios::keypad_minus);
    t.add(ss3("j"), bios::keypad_star);
    t.add(ss3("o"), bios::keypad_slash);
}

// Typed characters beyond ASCII arrive as UTF-8; those the PC screen can
// show become their code page 437 byte, with no scan code.
void add_utf8(TableBuilder& t)
{
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437_code_point(static_cast<std::uint8_t>(b));
        if (cp >= 0x80)
            t.add(utf8_encode(cp), static_cast<std::uint16_t>(b));
    }
}

KeyTable build(KeyDialect dialect)
{
    TableBuilder t;
    add_plain_bytes(t);
    add_alt_prefixed(t);
    add_function_keys(t, dialect);
    add_cursor_keys(t);
    add_keypad(t);
    add_utf8(t);
    return t.finish();
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

const KeyEntry* find_exact(const KeyTable& table, std::string_view bytes)
{
    auto it = std::lower_bound(table.begin(), table.end(), bytes,
                               [](const KeyEntry& e, std::string_view b) { return std::string_view(e.bytes) < b; });
    return it != table.end() && it->bytes == bytes ? &*it : nullptr;
}

// Escape sequences longer than this are nobody's key; they are dropped in
// pieces of this size so a stream of parameter bytes cannot grow without end.
constexpr int longest_sequence = 32;

bool in(unsigned char c, int low, int high) { return c >= low && c <= high; }

int csi_length(std::string_view b)
{
    const std::size_t n = b.size();
    if (n < 3)
        return 0;
    if (b[2] == '[')  // Linux console F-keys: ESC [ [ letter
        return n < 4 ? 0 : (in(static_cast<unsigned char>(b[3]), 0x40, 0x7E) ? 4 : -1);
    std::size_t i = 2;
    while (i < n && in(static_cast<unsigned char>(b[i]), 0x30, 0x3F))
        ++i;
    while (i < n && in(static_cast<unsigned char>(b[i]), 0x20, 0x2F)) {
        if (b[i] == '$')  // rxvt ends Shift forms in $
            return static_cast<int>(i + 1);
        ++i;
    }
    if (i == n)
        return n >= longest_sequence ? static_cast<int>(n) : 0;
    return in(static_cast<unsigned char>(b[i]), 0x40, 0x7E) ? static_cast<int>(i + 1) : -1;
}

int ss3_length(std::string_view b)
{
    std::size_t i = 2;
    while (i < b.size() && in(static_cast<unsigned char>(b[i]), 0x30, 0x39))
        ++i;
    if (i == b.size())
        return b.size() >= longest_sequence ? static_cast<int>(b.size()) : 0;
    return in(static_cast<unsigned char>(b[i]), 0x40, 0x7E) ? static_cast<int>(i + 1) : -1;
}

int utf8_length(std::string_view b)
{
    auto lead = static_cast<unsigned char>(b[0]);
    int n;
    if (in(lead, 0xC2, 0xDF))
        n = 2;
    else if (in(lead, 0xE0, 0xEF))
        n = 3;
    else if (in(lead, 0xF0, 0xF4))
        n = 4;
    else
        return -1;
    for (int i = 1; i < n; ++i) {
        if (static_cast<std::size_t>(i) >= b.size())
            return 0;
        auto c = static_cast<unsigned char>(b[i]);
        int low = 0x80, high = 0xBF;
        if (i == 1) {  // no overlong forms, surrogates or values past U+10FFFF
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
            else if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        if (!in(c, low, high))
            return -1;
    }
    return n;
}

}  // namespace

KeyDialect key_dialect_for_term(const char* term)
{
    if (term && std::strncmp(term, "rxvt", 4) == 0)
        return KeyDialect::rxvt;
    return KeyDialect::standard;
}

const KeyTable& key_table(KeyDialect dialect)
{
    // Built the first time a key arrives: most runs never read one.
    if (dialect == KeyDialect::rxvt) {
        static const KeyTable rxvt = build(KeyDialect::rxvt);
        return rxvt;
    }
    static const KeyTable standard = build(KeyDialect::standard);
    return standard;
}

KeyMatch longest_key(const KeyTable& table, std::string_view bytes)
{
    for (std::size_t n = std::min<std::size_t>(bytes.size(), longest_sequence); n > 0; --n)
        if (const KeyEntry* e = find_exact(table, bytes.substr(0, n)))
            return {KeyMatchKind::complete, e->value, n};
    return {KeyMatchKind::no_match};
}

KeyMatch match_key(const KeyTable& table, std::string_view bytes)
{
    if (bytes.empty())
        return {KeyMatchKind::need_more};
    auto it = std::upper_bound(table.begin(), table.end(), bytes,
                               [](std::string_view b, const KeyEntry& e) { return b < std::string_view(e.bytes); });
    // Entries that begin with `bytes` sort right after it.
    if (it != table.end() && starts_with(it->bytes, bytes))
        return {KeyMatchKind::need_more};
    return longest_key(table, bytes);
}

int input_unit_length(std::string_view b)
{
    if (b.empty())
        return 0;
    auto first = static_cast<unsigned char>(b[0]);
    if (first == 0x1B) {
        if (b.size() < 2)
            return 0;
        if (b[1] == '[')
            return csi_length(b);
        if (b[1] == 'O')
            return ss3_length(b);
        if (b[1] == '\x1b') {  // Alt given as a prefix to a sequence
            if (b.size() < 3)
                return 0;
            int inner = b[2] == '[' ? csi_length(b.substr(1)) : b[2] == 'O' ? ss3_length(b.substr(1)) : -1;
            return inner > 0 ? inner + 1 : inner;
        }
        return -1;
    }
    if (first >= 0x80)
        return utf8_length(b);
    return -1;
}

KeyDecoder::KeyDecoder(KeyDialect dialect) : dialect_(dialect) {}

void KeyDecoder::feed(std::string_view bytes)
{
    pending_.append(bytes);
    decode(false);
}

std::optional<std::uint16_t> KeyDecoder::next()
{
    if (keys_.empty())
        return std::nullopt;
    std::uint16_t value = keys_.front();
    keys_.pop_front();
    return value;
}

void KeyDecoder::expire() { decode(true); }

void KeyDecoder::decode(bool final)
{
    const KeyTable& table = key_table(dialect_);
    std::size_t at = 0;
    while (at < pending_.size()) {
        std::string_view rest = std::string_view(pending_).substr(at);
        KeyMatch match = match_key(table, rest);
        if (match.kind == KeyMatchKind::need_more) {
            if (!final)
                break;
            match = longest_key(table, rest);
        }
        int unit = input_unit_length(rest);
        if (unit == 0 && !final)
            break;
        if (unit > 0 && (match.kind != KeyMatchKind::complete || static_cast<std::size_t>(unit) > match.length)) {
            // A well-formed sequence or character this table does not
            // know (a key of another terminal, a symbol the PC cannot show):
            // no key at all rather than its bytes typed as text.
            at += static_cast<std::size_t>(unit);
            continue;
        }
        if (match.kind == KeyMatchKind::complete) {
            if (keys_.size() < key_room_)
                keys_.push_back(match.value);
            else
                ++dropped_;
            at += match.length;
        } else {
            ++at;  // a byte that is neither a key nor part of one
        }
    }
    pending_.erase(0, at);
}

}  // namespace zelk
