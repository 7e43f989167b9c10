// One record of a GT user control file, laid out by hand from the file's
// layout: version '1' (USER.CTL, 176 bytes) or '2' (_USER.CTL, 512 bytes),
// with the fields ZELK reads and zeros everywhere else. make_board writes
// boards with it and the tests their fixtures, so neither depends on the
// program's own reading of the layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zelk::board_files {

struct User {
    std::string name;  // at most 30 characters, NUL after it
    std::string city;
    std::uint32_t total_calls = 0;
    std::uint32_t access_level = 'A';  // the letter; in version '2' its code as a number
};

// Text at a byte offset; what follows it stays as it was.
inline void put_text(std::string& record, std::size_t at, const std::string& text)
{
    std::memcpy(&record[at], text.data(), text.size());
}

// `width` bytes of `value`, least significant first.
inline void put_le(std::string& record, std::size_t at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        record[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string user_record(char version, const User& user)
{
    if (version == '2') {
        std::string r(512, '\0');
        put_text(r, 1, user.name);
        put_text(r, 104, user.city);
        put_le(r, 177, user.access_level, 4);
        put_le(r, 215, user.total_calls, 4);
        return r;
    }
    std::string r(176, '\0');
    put_text(r, 1, user.name);
    put_le(r, 66, user.total_calls, 2);
    put_text(r, 71, user.city);
    r[134] = static_cast<char>(user.access_level);
    return r;
}

}  // namespace zelk::board_files
