/*
 * Builds what the tmux tests start from: the bytes of a configuration record, the board's copy of
 * the program with or without such a record, and the description of how it is run. RecordBytes
 * begins with defaults, and its setters change the bytes in place and return the record, so calls
 * can be chained. The results go to install_copy and board_program.
 */
#include "support/tmux_board.h"

#include <sys/stat.h>

#include <cstring>

namespace zelk::test {

// 267 is the last field's offset, 263, plus its four bytes. The zero fill also ends each text.
RecordBytes::RecordBytes() : bytes(267, '\0')
{
    text(at::bbs_name, "Unknown BBS");
    for (std::size_t path : {at::yesterday_ascii, at::yesterday_ansi, at::today_ascii, at::today_ansi})
        text(path, "NONE");
    byte(at::min_access, 'z');
    text(at::excluded, "NONE");
    byte(at::totals_box, 'Y');
    byte(at::clear_screen, 'Y');
    byte(at::ascii_bits, '8');
    byte(at::gt_version, '1');
    colours({0, 15, 1, 4, 15, 14, 0, 8, 7, 1});
}

RecordBytes& RecordBytes::text(std::size_t offset, const std::string& value)
{
    // The NUL is copied too: "NONE" at 37 fills bytes 37 to 41. Offset and length must stay inside
    // the record.
    std::memcpy(&bytes[offset], value.c_str(), value.size() + 1);
    return *this;
}

RecordBytes& RecordBytes::byte(std::size_t offset, char value)
{
    bytes[offset] = value;
    return *this;
}

RecordBytes& RecordBytes::word(std::size_t offset, std::int16_t value)
{
    // Unsigned, so that the shift brings in no sign bits: -2 is 0xFFFE and is stored as FE FF.
    auto v = static_cast<std::uint16_t>(value);
    bytes[offset] = static_cast<char>(v & 0xFF);
    bytes[offset + 1] = static_cast<char>(v >> 8);
    return *this;
}

RecordBytes& RecordBytes::dword(std::size_t offset, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    return *this;
}

RecordBytes& RecordBytes::colours(const std::vector<std::int16_t>& slots)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        word(at::colors + 2 * i, slots[i]);
    return *this;
}

void install_copy(const Board& board, const std::string* record)
{
    install_program(board.file("zelk"), record ? std::optional<std::string>("\nConfig!" + *record) : std::nullopt);
}

PaneProgram board_program(const Board& board, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env)
{
    PaneProgram p;
    p.argv = {board.program()};
    p.argv.insert(p.argv.end(), args.begin(), args.end());
    p.dir = board.root();
    p.env = {{"GTPATH", board.root()}, {"TZ", "UTC"}};
    // Comes after the defaults, so a caller's GTPATH or TZ replaces them.
    for (const auto& [k, v] : env)
        p.env[k] = v;
    return p;
}

}  // namespace zelk::test
