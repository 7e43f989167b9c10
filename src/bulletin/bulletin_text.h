// The pieces that the ASCII and ANSI bulletins share: the day's words, the
// margin rule that centres the title and totals boxes, and the formatting of
// the caller table's fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bulletin/caller_record.h"
#include "config/config_record.h"
#include "dos/text_output.h"

namespace zelk {

enum class BulletinDay { today, yesterday };

// What both layouts of one bulletin take from the configuration.
struct BulletinSettings {
    BulletinDay day;
    std::string_view bbs_name;
    bool totals_box;
    bool clear_screen;
};

BulletinSettings bulletin_settings(const ConfigRecord& config, BulletinDay day);

// "Todays Callers At " / "Yesterdays Callers At ", followed by the BBS name.
std::string_view title_words(BulletinDay day);
// "Total Calls Today " / "Total Calls Yesterday ", followed by the total.
std::string_view totals_words(BulletinDay day);

// Columns before a box of `text_length` characters of text (L + 4 wide):
// 37 minus half the length, rounded down.
int box_margin(std::size_t text_length);

// A number in decimal, without any heap.
struct Decimal {
    char digits[24];
    std::size_t length;
    std::string_view view() const { return {digits, length}; }
};
Decimal decimal(std::int64_t value);

// A count as the log stores it: 16 bits, 0 to 65535. The old program
// printed them signed, so that 40000 calls read -25536.
inline std::uint16_t stored_count(std::int16_t field) { return static_cast<std::uint16_t>(field); }

// The day's total: a sum of 16-bit counts over any number of callers, wide
// enough never to wrap (the old program's 16-bit sum read -32535 for a day
// of 33001 calls).
using CallTotal = std::uint64_t;
inline CallTotal add_calls(CallTotal total, std::int16_t calls) { return total + stored_count(calls); }

// A line across the caller table: its ends, and joints over the separators
// of the name, city and two count columns.
void write_table_rule(DosTextOutput& out, char left, char line, char joint, char right);

// Stands in for a control byte of a caller's name or city: written as it
// came, such a byte could carry escape sequences into every later caller's
// terminal.
inline constexpr char control_stand_in = '?';

// One row of the caller table, composed straight into the output's buffer:
// the table has a row per caller of the day, thousands on a busy board. A row
// holds no line feed but its end (names and cities lose their control bytes
// on the way in), so nothing needs expanding.
class TableRow {
public:
    // More than the longest row there is, an ANSI row of eleven colour pairs
    // (12 bytes each), two fields of 31 characters and two counts of 6, with
    // room for the 32 bytes text() and pair() may put down at once.
    static constexpr std::size_t max_bytes = 384;

    explicit TableRow(DosTextOutput& out) : out_(out), at_(out.line_space(max_bytes)) {}
    TableRow(const TableRow&) = delete;
    TableRow& operator=(const TableRow&) = delete;
    ~TableRow() { out_.line_written(at_); }

    void put(char c) { *at_++ = c; }
    void write(std::string_view text)
    {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    // The first `length` bytes of `bytes`, copied whole: a copy of a fixed
    // size is two moves, one of a varying size a call.
    template <std::size_t N>
    void write_fixed(const char (&bytes)[N], std::size_t length)
    {
        static_assert(N <= 32);
        std::memcpy(at_, bytes, N);
        at_ += length;
    }
    void spaces(std::size_t n)
    {
        std::memset(at_, ' ', n);
        at_ += n;
    }
    // A name or city, "%-28s": up to its NUL, never beyond the field, each
    // control byte replaced by the stand-in, padded with spaces, never cut.
    void text(const char (&field)[31], std::size_t width);
    // A stored count, 0 to 65535, right-aligned in 4, never cut.
    void count(std::int16_t field);
    // CR LF: the row's line feed as a DOS text file holds it.
    void line_end()
    {
        put('\r');
        put('\n');
    }

private:
    DosTextOutput& out_;
    char* at_;
};

}  // namespace zelk
