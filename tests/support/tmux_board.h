// A board whose copy of zelk is run in a tmux pane, and configuration
// records written out byte by byte from the record's layout, so that what a
// save stores can be compared with bytes that did not come from the program.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/tmux_pane.h"

namespace zelk::test {

// The 267 bytes of a configuration record. A new one holds the built-in
// settings: "Unknown BBS", four "NONE" paths, 'z', "NONE", 'Y' 'Y' '8' '1',
// the colours 0, 15, 1, 4, 15, 14, 0, 8, 7, 1 and a last run day of 0.
struct RecordBytes {
    std::string bytes;

    RecordBytes();
    // Overwrites the text and its NUL only, as the editors do: what stood
    // after it stays.
    RecordBytes& text(std::size_t offset, const std::string& value);
    RecordBytes& byte(std::size_t offset, char value);
    RecordBytes& word(std::size_t offset, std::int16_t value);    // little-endian
    RecordBytes& dword(std::size_t offset, std::int32_t value);   // little-endian
    RecordBytes& colours(const std::vector<std::int16_t>& slots);  // the ten words at 243
};

// The offsets of the layout.
namespace at {
constexpr std::size_t bbs_name = 0, yesterday_ascii = 37, yesterday_ansi = 78, today_ascii = 119, today_ansi = 160,
                      min_access = 201, excluded = 202, totals_box = 239, clear_screen = 240, ascii_bits = 241,
                      gt_version = 242, colors = 243, last_run_day = 263;
}

// The built program, followed by "\n", "Config!" and the record when one is
// given: the board's copy, ready to run.
void install_copy(const Board& board, const std::string* record);

// How the BBS (or the sysop) starts the board's copy in the pane.
PaneProgram board_program(const Board& board, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {});

}  // namespace zelk::test
