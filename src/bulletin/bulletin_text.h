// The pieces that the ASCII and ANSI bulletins share: the day's words, the
// margin rule that centres the title and totals boxes, and the formatting of
// the caller table's fields.
#pragma once
#include <cstddef>
#include <cstdint>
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

// A count in signed decimal, without any heap.
struct Decimal {
    char digits[8];
    std::size_t length;
    std::string_view view() const { return {digits, length}; }
};
Decimal decimal(std::int16_t value);

// The log's 16-bit total: it wraps as the 16-bit counter always has.
std::int16_t add_calls(std::int16_t total, std::int16_t calls);

// A name or city as the bulletins show it: up to its NUL, never beyond the
// field, each control byte replaced by a stand-in.
struct CallerText {
    char bytes[31];
    std::size_t length;
    std::string_view view() const { return {bytes, length}; }
};
CallerText caller_text(const char (&field)[31]);

// Stands in for a control byte of a caller's name or city: written as it
// came, such a byte could carry escape sequences into every later caller's
// terminal.
inline constexpr char control_stand_in = '?';

// "%-28s": left-aligned, padded with spaces, never cut.
void write_padded(DosTextOutput& out, std::string_view text, std::size_t width);
// "%4d": right-aligned, never cut.
void write_count(DosTextOutput& out, std::int16_t value);

}  // namespace zelk
