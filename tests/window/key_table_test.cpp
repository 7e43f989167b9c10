// Portable: built into the Windows test program too (tests/windows.cmake).
#include "window/key_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zelk {
namespace {

// One input and the single 16-bit value it has to give. The bytes are a std::string, not a C
// string, so that a row can hold a NUL, as Ctrl-@ does; the dialect has a default, so only the
// rxvt rows name one.
struct SingleKey {
    const char* what;
    std::string bytes;
    std::uint16_t value;
    KeyDialect dialect = KeyDialect::standard;
};

// The high byte is the scan code and the low byte the character: "a" is 0x1E61, and Alt-A keeps
// the 0x1E with a zero low byte, 0x1E00. Characters outside ASCII have a zero high byte instead,
// as in 0x0082. The dialect decides where terminals disagree: ESC [ 2 3 ~ is F11 (0x8500) in the
// standard one and Shift-F1 (0x5400) in rxvt. Some literals are split, as in "\x1b" "a", because a
// hex escape would otherwise swallow the hex digits that follow it.
const SingleKey single_keys[] = {
    // function keys, xterm
    {"F1 SS3", "\x1bOP", 0x3B00},
    {"F4 SS3", "\x1bOS", 0x3E00},
    {"Shift-F1", "\x1b[1;2P", 0x5400},
    {"Ctrl-F2", "\x1b[1;5Q", 0x5F00},
    {"Alt-F4", "\x1b[1;3S", 0x6B00},
    {"Ctrl-Alt-F3 is Alt", "\x1b[1;7R", 0x6A00},
    {"Shift-Ctrl-F1 is Ctrl", "\x1b[1;6P", 0x5E00},
    {"F5", "\x1b[15~", 0x3F00},
    {"F6", "\x1b[17~", 0x4000},
    {"F9", "\x1b[20~", 0x4300},
    {"F10", "\x1b[21~", 0x4400},
    {"Shift-F5", "\x1b[15;2~", 0x5800},
    {"Shift-F9", "\x1b[20;2~", 0x5C00},
    {"Ctrl-F10", "\x1b[21;5~", 0x6700},
    {"Alt-F10", "\x1b[21;3~", 0x7100},
    {"F11", "\x1b[23~", 0x8500},
    {"F12", "\x1b[24~", 0x8600},
    {"Ctrl-F12", "\x1b[24;5~", 0x8A00},
    // rxvt and VT220 numbers
    {"F1 rxvt", "\x1b[11~", 0x3B00},
    {"F4 rxvt", "\x1b[14~", 0x3E00},
    {"Ctrl-F2 rxvt", "\x1b[12^", 0x5F00},
    {"Ctrl-F10 rxvt", "\x1b[21^", 0x6700},
    {"Alt-F1 as prefix", "\x1b\x1b[11~", 0x6800},
    {"Alt-F1 SS3 as prefix", "\x1b\x1bOP", 0x6800},
    {"rxvt Shift-F1", "\x1b[23~", 0x5400, KeyDialect::rxvt},
    {"rxvt Shift-F2", "\x1b[24~", 0x5500, KeyDialect::rxvt},
    {"rxvt Shift-F3", "\x1b[25~", 0x5600, KeyDialect::rxvt},
    {"rxvt Shift-F10", "\x1b[34~", 0x5D00, KeyDialect::rxvt},
    {"rxvt Ctrl-Shift-F3", "\x1b[25^", 0x6000, KeyDialect::rxvt},
    {"rxvt F1", "\x1b[11~", 0x3B00, KeyDialect::rxvt},
    // the Linux console
    {"F1 Linux", "\x1b[[A", 0x3B00},
    {"F5 Linux", "\x1b[[E", 0x3F00},
    {"Shift-F1 Linux", "\x1b[25~", 0x5400},
    {"Shift-F3 Linux", "\x1b[28~", 0x5600},
    {"Shift-F8 Linux", "\x1b[34~", 0x5B00},
    // cursor and editing keys
    {"Up", "\x1b[A", 0x4800},
    {"Down", "\x1b[B", 0x5000},
    {"Right", "\x1b[C", 0x4D00},
    {"Left", "\x1b[D", 0x4B00},
    {"Up SS3", "\x1bOA", 0x4800},
    {"Left SS3", "\x1bOD", 0x4B00},
    {"Shift-Up", "\x1b[1;2A", 0x4800},
    {"Ctrl-Right", "\x1b[1;5C", 0x7400},
    {"Alt-Down", "\x1b[1;3B", 0xA000},
    {"Ctrl-Left rxvt", "\x1bOd", 0x7300},
    {"Home CSI", "\x1b[H", 0x4700},
    {"Home SS3", "\x1bOH", 0x4700},
    {"Home VT220", "\x1b[1~", 0x4700},
    {"Home rxvt", "\x1b[7~", 0x4700},
    {"End CSI", "\x1b[F", 0x4F00},
    {"End VT220", "\x1b[4~", 0x4F00},
    {"End rxvt", "\x1b[8~", 0x4F00},
    {"PgUp", "\x1b[5~", 0x4900},
    {"PgDn", "\x1b[6~", 0x5100},
    {"Ins", "\x1b[2~", 0x5200},
    {"Del", "\x1b[3~", 0x5300},
    {"Ctrl-PgDn", "\x1b[6;5~", 0x7600},
    // control keys
    {"Enter CR", "\r", 0x1C0D},
    {"Enter LF", "\n", 0x1C0D},
    {"Backspace DEL", "\x7f", 0x0E08},
    {"Backspace BS", "\b", 0x0E08},
    {"Tab", "\t", 0x0F09},
    {"Shift-Tab", "\x1b[Z", 0x0F00},
    {"Ctrl-C", "\x03", 0x2E03},
    {"Ctrl-@", std::string(1, '\0'), 0x0300},
    // Alt as an ESC prefix
    {"Alt-R", "\x1br", 0x1300},
    {"Alt-Shift-R", "\x1bR", 0x1300},
    {"Alt-A", "\x1b" "a", 0x1E00},
    {"Alt-M", "\x1bm", 0x3200},
    {"Alt-1", "\x1b" "1", 0x7800},
    {"Alt-9", "\x1b" "9", 0x8000},
    {"Alt-0", "\x1b" "0", 0x8100},
    {"Alt--", "\x1b-", 0x8200},
    {"Alt-=", "\x1b=", 0x8300},
    // typed characters with their PC scan codes
    {"a", "a", 0x1E61},
    {"A", "A", 0x1E41},
    {"r", "r", 0x1372},
    {"1", "1", 0x0231},
    {"9", "9", 0x0A39},
    {"0", "0", 0x0B30},
    {"space", " ", 0x3920},
    {"y", "y", 0x1579},
    // the keypad in application mode
    {"keypad 0", "\x1bOp", 0x5230},
    {"keypad 1", "\x1bOq", 0x4F31},
    {"keypad 2", "\x1bOr", 0x5032},
    {"keypad 3", "\x1bOs", 0x5133},
    {"keypad 4", "\x1bOt", 0x4B34},
    {"keypad 5", "\x1bOu", 0x4C35},
    {"keypad 6", "\x1bOv", 0x4D36},
    {"keypad 7", "\x1bOw", 0x4737},
    {"keypad 8", "\x1bOx", 0x4838},
    {"keypad 9", "\x1bOy", 0x4939},
    {"keypad .", "\x1bOn", 0x532E},
    {"keypad Enter", "\x1bOM", 0x1C0D},
    {"keypad +", "\x1bOk", 0x4E2B},
    {"keypad -", "\x1bOm", 0x4A2D},
    {"keypad *", "\x1bOj", 0x372A},
    {"keypad /", "\x1bOo", 0x352F},
    // UTF-8 of characters the PC screen has
    {"e acute", "\xc3\xa9", 0x0082},
    {"sharp s", "\xc3\x9f", 0x00E1},
    {"C cedilla", "\xc3\x87", 0x0080},
    {"light shade", "\xe2\x96\x91", 0x00B0},
    {"pound", "\xc2\xa3", 0x009C},
    {"no-break space", "\xc2\xa0", 0x00FF},
    {"smiling face", "\xe2\x98\xba", 0x0001},
};

// Takes the keys that are ready and stops at the first empty result. An unfinished sequence stays
// in the decoder, so a caller can feed its next bytes or call expire() and then drain again.
std::vector<std::uint16_t> drain(KeyDecoder& d)
{
    std::vector<std::uint16_t> keys;
    while (auto k = d.next())
        keys.push_back(*k);
    return keys;
}

// No row gets help from expire(), so its bytes alone must complete the key. Whole lists are
// compared, which makes an extra key fail as well as a missing or wrong one, and waiting() must be
// false so that no byte is left over.
TEST(KeyTable, EachSequenceGivesItsKeyWholeAndByteByByte)
{
    for (const SingleKey& c : single_keys) {
        SCOPED_TRACE(c.what);
        KeyDecoder whole(c.dialect);
        whole.feed(c.bytes);
        EXPECT_EQ(drain(whole), std::vector<std::uint16_t>{c.value});
        EXPECT_FALSE(whole.waiting());

        KeyDecoder bytewise(c.dialect);
        std::vector<std::uint16_t> keys;
        for (char b : c.bytes) {
            // The length of 1 is given explicitly because b has no terminator after it and may
            // itself be NUL.
            bytewise.feed(std::string_view(&b, 1));
            // Draining after each byte catches a beginning that is taken for a key too early: in
            // ESC O P neither ESC nor ESC O may give anything before the P arrives.
            for (auto k : drain(bytewise))
                keys.push_back(k);
        }
        EXPECT_EQ(keys, std::vector<std::uint16_t>{c.value});
        EXPECT_FALSE(bytewise.waiting());
    }
}

// A step is bytes to feed; an empty step is the escape timer running out.
struct Sequence {
    const char* what;
    std::vector<std::string> steps;
    // Collected over all steps of the row, so this fixes the order of the keys but not which step
    // each one came from.
    std::vector<std::uint16_t> keys;
    // Only the row with an ESC and no timer sets this; the others must end with nothing pending.
    bool still_waiting = false;
};

// Default-constructed and therefore empty, which is how the loop in the test recognises it. It
// must be defined before the table, which copies it during initialisation.
const std::string expire;

// The rows separate two outcomes. A sequence that is complete but unknown vanishes whole: ESC [ 9
// 9 ~ a gives only the a. One that the timer cuts short is read again as typed keys: ESC [ 1 ; 5
// becomes Alt-[ (0x1A00), then 1, ; and 5. Partial UTF-8 is the exception and gives no key even
// after the timer.
const Sequence sequences[] = {
    {"Esc alone waits", {"\x1b"}, {}, true},
    {"Esc alone after the timer", {"\x1b", expire}, {0x011B}},
    {"two Escs after the timer", {"\x1b\x1b", expire}, {0x011B, 0x011B}},
    {"Esc, timer, then a letter is no Alt key", {"\x1b", expire, "r"}, {0x011B, 0x1372}},
    {"Esc and a letter together are Alt", {"\x1br"}, {0x1300}},
    {"ESC [ cut short is Alt-[", {"\x1b[", expire}, {0x1A00}},
    {"ESC O cut short is Alt-O", {"\x1bO", expire}, {0x1800}},
    {"a partial CSI is read again as keys", {"\x1b[1;5", expire}, {0x1A00, 0x0231, 0x273B, 0x0635}},
    {"partial SS3 modifier", {"\x1bO5", expire}, {0x1800, 0x0635}},
    {"keys back to back", {"\x1b[A\x1b[B\x1bOPx"}, {0x4800, 0x5000, 0x3B00, 0x2D78}},
    {"a sequence split across reads", {"\x1b[", "1", ";2", "P"}, {0x5400}},
    {"Esc then a sequence", {"\x1b", expire, "\x1b[D"}, {0x011B, 0x4B00}},
    {"Esc before a control byte", {"\x1b\x03"}, {0x011B, 0x2E03}},
    {"unknown CSI is dropped whole", {"\x1b[99~a"}, {0x1E61}},
    {"unknown modifier is dropped", {"\x1b[1;9P", "b"}, {0x3062}},
    {"focus report is dropped", {"\x1b[I\x1b[O"}, {}},
    {"unknown Linux form is dropped", {"\x1b[[Z"}, {}},
    {"unknown SS3 is dropped", {"\x1bOz"}, {}},
    {"Ctrl-Shift-Up is Ctrl-Up", {"\x1b[1;6A"}, {0x8D00}},
    {"Alt-Up as prefix", {"\x1b\x1b[A"}, {0x9800}},
    {"a symbol the PC lacks is dropped", {"\xe2\x82\xac" "a"}, {0x1E61}},
    {"an emoji is dropped", {"\xf0\x9f\x98\x80"}, {}},
    {"UTF-8 split across reads", {"\xc3", "\xa9"}, {0x0082}},
    {"partial UTF-8 after the timer is dropped", {"\xc3", expire}, {}},
    {"stray bytes are dropped", {"\xff\x80\xc0\xafz"}, {0x2C7A}},
    {"overlong and surrogate forms are dropped", {"\xe0\x80\xaf\xed\xa0\x80q"}, {0x1071}},
    {"endless parameters stay bounded", {"\x1b[" + std::string(100, '1') + "~"}, {}},
};

TEST(KeyTable, SequencesOfKeysAndTheEscapeTimer)
{
    for (const Sequence& c : sequences) {
        SCOPED_TRACE(c.what);
        // A new decoder for each row, so that bytes left pending by one row, as the first row does
        // on purpose, cannot change the next.
        KeyDecoder d;
        std::vector<std::uint16_t> keys;
        for (const std::string& step : c.steps) {
            // The timer has to run between the feeds, not after them: ESC, timer, r gives 0x011B
            // and 0x1372, while ESC and r without it are Alt-R, 0x1300.
            if (step.empty())
                d.expire();
            else
                d.feed(step);
            for (auto k : drain(d))
                keys.push_back(k);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(d.waiting(), c.still_waiting);
    }
}

// Goes through the tables themselves rather than chosen samples, so a new entry is covered without
// a new row here.
TEST(KeyTable, EveryEntryDecodesToItselfEvenWhenLongerOnesShareItsStart)
{
    for (KeyDialect dialect : {KeyDialect::standard, KeyDialect::rxvt}) {
        const KeyTable& table = key_table(dialect);
        // Guards against a table that is empty or has lost much of its content, for which the loop
        // below would pass with little or nothing checked.
        ASSERT_GT(table.size(), 400u);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const KeyEntry& e = table[i];
            if (i > 0) {
                // Strictly less, so equal neighbours fail too. Comparing neighbours is enough to
                // prove the order of the whole table.
                EXPECT_LT(table[i - 1].bytes, e.bytes) << "table not sorted or has duplicates";
            }
            KeyDecoder d(dialect);
            d.feed(e.bytes);
            // Needed for an entry that also begins a longer one, since the decoder holds it back
            // until the timer runs out: ESC [ counts as Alt-[ only then, because an A could still
            // make it Up.
            d.expire();
            std::vector<std::uint16_t> keys = drain(d);
            // Stops the test here, as keys[0] below must not be read from an empty list.
            ASSERT_EQ(keys.size(), 1u) << "entry " << i;
            EXPECT_EQ(keys[0], e.value) << "entry " << i;
        }
    }
}

TEST(KeyTable, MatchSaysCompleteNeedMoreOrNoMatch)
{
    const KeyTable& t = key_table(KeyDialect::standard);
    EXPECT_EQ(match_key(t, "\x1b").kind, KeyMatchKind::need_more);
    EXPECT_EQ(match_key(t, "\x1b[1;").kind, KeyMatchKind::need_more);
    // The match covers the start of the input only: length 3 is ESC [ A, and xyz is left for the
    // caller.
    KeyMatch up = match_key(t, "\x1b[Axyz");
    EXPECT_EQ(up.kind, KeyMatchKind::complete);
    EXPECT_EQ(up.value, 0x4800);
    EXPECT_EQ(up.length, 3u);
    EXPECT_EQ(match_key(t, "\xff").kind, KeyMatchKind::no_match);
    // These four cases show the three kinds of result: a positive length for a whole unit (ESC [ 1
    // 2 ; 5 ~ is 7 bytes, without the tail), 0 for one that is cut short, and -1 for a plain
    // character. The three-byte symbol has a length although it decodes to no key.
    EXPECT_EQ(input_unit_length("\x1b[12;5~tail"), 7);
    EXPECT_EQ(input_unit_length("\x1b[12"), 0);
    EXPECT_EQ(input_unit_length("\xe2\x82\xac"), 3);
    EXPECT_EQ(input_unit_length("x"), -1);
}

// A suffix after rxvt does not matter, and other names fall back to standard. So does nullptr,
// which is what getenv returns when TERM is not set.
TEST(KeyTable, DialectFollowsTerm)
{
    EXPECT_EQ(key_dialect_for_term("rxvt-unicode-256color"), KeyDialect::rxvt);
    EXPECT_EQ(key_dialect_for_term("rxvt"), KeyDialect::rxvt);
    EXPECT_EQ(key_dialect_for_term("xterm-256color"), KeyDialect::standard);
    EXPECT_EQ(key_dialect_for_term("linux"), KeyDialect::standard);
    EXPECT_EQ(key_dialect_for_term("tmux-256color"), KeyDialect::standard);
    EXPECT_EQ(key_dialect_for_term(nullptr), KeyDialect::standard);
}

// Any bytes at all, in any pieces: the decoder never holds more than a
// sequence's worth, and after the timer it holds nothing. A known key fed
// after the noise still comes out as itself.
TEST(KeyTable, RandomBytesAreSafe)
{
    // The seed is fixed and the output of mt19937 is defined by the standard, so a failing round
    // comes back on the next run.
    std::mt19937 random(20240601);
    // Uniform random bytes would hold an ESC only once in 256. These pieces, picked for about a
    // third of the feeds, make begun, broken and nested sequences common.
    const std::string pieces[] = {"\x1b", "[", "O", "1", ";", "~", "\xc3", "\xe2", "\x80", "\xff", "5", "P", "[", "\x1b["};
    for (int round = 0; round < 2000; ++round) {
        KeyDecoder d(round % 2 ? KeyDialect::rxvt : KeyDialect::standard);
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            if (random() % 3 == 0) {
                const std::string& p = pieces[random() % std::size(pieces)];
                d.feed(p);
            } else {
                char b = static_cast<char>(random() & 0xFF);
                d.feed(std::string_view(&b, 1));
            }
            // The timer also strikes at random between feeds, and so in the middle of sequences.
            if (random() % 7 == 0)
                d.expire();
            // Checked before the drain, when the decoder holds the most.
            ASSERT_LE(d.pending_bytes(), 40u);
            drain(d);
        }
        d.expire();
        drain(d);
        ASSERT_FALSE(d.waiting());
        // Ctrl-F2 has to decode in both dialects, since the rounds alternate between them.
        d.feed("\x1b[1;5Q");
        EXPECT_EQ(drain(d), std::vector<std::uint16_t>{0x5F00});
    }
}

}  // namespace
}  // namespace zelk
