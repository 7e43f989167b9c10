// A board in a temporary folder for the bulletin tests: drive B: is the
// folder, the log lies in B:\ and the bulletins are B:\ files. Expected
// bytes are built by the tests from the pieces of the layouts; these
// helpers only spell out the file's rules (CR LF line ends) and glyph codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "support/board.h"
#include "support/dos_text.h"
#include "support/drive_b.h"
#include "support/repeat.h"
#include "support/temp_dir.h"

namespace zelk::test {

struct BoardOnDriveB : DriveB {
    ConfigRecord config = default_config();
    std::string data_dir = root;

    std::string log_file() const { return dir.file("ZELK.DAT"); }
    void write_log(std::string_view bytes) const { write_file(log_file(), bytes); }

    // Sets a ConfigRecord text field (NUL-terminated within its width).
    template <std::size_t N>
    static void set(char (&field)[N], std::string_view text)
    {
        std::string padded(text);
        padded.resize(N, '\0');
        for (std::size_t i = 0; i < N; ++i)
            field[i] = padded[i];
    }
};

// Code page 437 glyphs of the layouts.
namespace cp437 {
inline const std::string top_left = "\xD5", line = "\xCD", top_right = "\xB8", side = "\xB3";
inline const std::string head_left = "\xC6", head_joint = "\xD1", head_right = "\xB5";
inline const std::string bottom_left = "\xD4", bottom_joint = "\xCF", bottom_right = "\xBE";
inline const std::string frame_top_left = "\xC9", frame_top_right = "\xBB", frame_side = "\xBA";
inline const std::string frame_bottom_left = "\xC8", frame_bottom_right = "\xBC";
inline const std::string light_shade = "\xB0", full_block = "\xDB", upper_half = "\xDF";
}  // namespace cp437

}  // namespace zelk::test
