#include "bulletin/bulletin_text.h"

#include <charconv>
#include <cstring>

namespace zelk {

BulletinSettings bulletin_settings(const ConfigRecord& config, BulletinDay day)
{
    // At most 36 characters even without a terminator, which keeps every
    // title margin at 8 or more.
    std::size_t name_length = ::strnlen(config.bbs_name, sizeof config.bbs_name - 1);
    return {day, std::string_view(config.bbs_name, name_length), config.totals_box == 'Y',
            config.clear_screen == 'Y'};
}

std::string_view title_words(BulletinDay day)
{
    return day == BulletinDay::today ? "Todays Callers At " : "Yesterdays Callers At ";
}

std::string_view totals_words(BulletinDay day)
{
    return day == BulletinDay::today ? "Total Calls Today " : "Total Calls Yesterday ";
}

int box_margin(std::size_t text_length) { return 37 - static_cast<int>(text_length / 2); }

Decimal decimal(std::int64_t value)
{
    Decimal d;
    auto result = std::to_chars(d.digits, d.digits + sizeof d.digits, value);
    d.length = static_cast<std::size_t>(result.ptr - d.digits);
    return d;
}

void TableRow::text(const char (&field)[31], std::size_t width)
{
    // All 32 bytes at once, a fixed count the compiler turns into a few
    // vector instructions; what lies past the text is overwritten by the
    // padding or the rest of the row.
    std::size_t length = ::strnlen(field, sizeof field);
    unsigned char bytes[32];
    std::memcpy(bytes, field, sizeof field);
    bytes[31] = 0;
    unsigned char shown[32];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        unsigned char byte = bytes[i];
        shown[i] = byte < 0x20 || byte == 0x7F ? static_cast<unsigned char>(control_stand_in) : byte;
    }
    std::memcpy(at_, shown, sizeof shown);
    at_ += length;
    if (length < width)
        spaces(width - length);
}

void TableRow::count(std::int16_t field)
{
    std::uint16_t value = stored_count(field);
    // Nearly every count has one to four digits: those go down as four
    // characters at once.
    if (value <= 9999) {
        char digits[4] = {' ', ' ', ' ', ' '};
        int v = value;
        int at = 3;
        do {
            digits[at--] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        std::memcpy(at_, digits, sizeof digits);
        at_ += sizeof digits;
        return;
    }
    Decimal d = decimal(value);
    if (d.length < 4)
        spaces(4 - d.length);
    write(d.view());
}

void write_table_rule(DosTextOutput& out, char left, char line, char joint, char right)
{
    out.put(left);
    out.repeat(line, 29);
    out.put(joint);
    out.repeat(line, 29);
    out.put(joint);
    out.repeat(line, 6);
    out.put(joint);
    out.repeat(line, 6);
    out.put(right);
}

}  // namespace zelk
