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

Decimal decimal(std::int16_t value)
{
    Decimal d;
    auto result = std::to_chars(d.digits, d.digits + sizeof d.digits, value);
    d.length = static_cast<std::size_t>(result.ptr - d.digits);
    return d;
}

std::int16_t add_calls(std::int16_t total, std::int16_t calls)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(total) + static_cast<std::uint16_t>(calls));
}

void TableRow::text(const char (&field)[31], std::size_t width)
{
    std::size_t length = ::strnlen(field, sizeof field);
    for (std::size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(field[i]);
        at_[i] = byte < 0x20 || byte == 0x7F ? control_stand_in : field[i];
    }
    at_ += length;
    if (length < width)
        spaces(width - length);
}

void TableRow::count(std::int16_t value)
{
    Decimal d = decimal(value);
    if (d.length < 4)
        spaces(4 - d.length);
    write(d.view());
}

}  // namespace zelk
