// The colour escapes of the ANSI bulletins. PC colour numbers become ANSI
// colours with the red and blue bits exchanged; 8-15 add bold (bright).
// Today's file selects a pair in one escape ("\e[0;30;" "47m"), yesterday's
// in two ("\e[0;30m" "\e[47m"); either way each pair sets intensity,
// foreground and background together, so nothing of an earlier one remains.
#pragma once
#include <cstdint>
#include <string_view>

#include "bulletin/bulletin_text.h"
#include "config/config_record.h"
#include "dos/text_output.h"

namespace zelk {

inline constexpr std::string_view ansi_fg_open[16] = {
    "\x1B[0;30;", "\x1B[0;34;", "\x1B[0;32;", "\x1B[0;36;", "\x1B[0;31;", "\x1B[0;35;", "\x1B[0;33;", "\x1B[0;37;",
    "\x1B[1;30;", "\x1B[1;34;", "\x1B[1;32;", "\x1B[1;36;", "\x1B[1;31;", "\x1B[1;35;", "\x1B[1;33;", "\x1B[1;37;",
};
inline constexpr std::string_view ansi_fg[16] = {
    "\x1B[0;30m", "\x1B[0;34m", "\x1B[0;32m", "\x1B[0;36m", "\x1B[0;31m", "\x1B[0;35m", "\x1B[0;33m", "\x1B[0;37m",
    "\x1B[1;30m", "\x1B[1;34m", "\x1B[1;32m", "\x1B[1;36m", "\x1B[1;31m", "\x1B[1;35m", "\x1B[1;33m", "\x1B[1;37m",
};
inline constexpr std::string_view ansi_bg_close[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
inline constexpr std::string_view ansi_bg[8] = {
    "\x1B[40m", "\x1B[44m", "\x1B[42m", "\x1B[46m", "\x1B[41m", "\x1B[45m", "\x1B[43m", "\x1B[47m",
};

// The escapes of one colour pair, ready to be written.
struct AnsiPair {
    char bytes[12];  // the longest is "\e[1;37m" "\e[47m"
    std::uint8_t length;
    std::string_view view() const { return {bytes, length}; }
};

// The ten slots of one bulletin, each reduced into its table's range, and
// every pair they make: a row of the caller table writes eleven of them.
struct AnsiPalette {
    bool two_escapes;  // yesterday's form
    std::uint8_t colors[10];
    AnsiPair pairs[slot_bkgnd1][2];  // [fg][bg - slot_bkgnd1]
};

AnsiPalette ansi_palette(const ConfigRecord& config, BulletinDay day);

// The text of pair(fg, bg) from the colours of the two slots.
AnsiPair ansi_pair(const AnsiPalette& palette, ColorSlot fg, ColorSlot bg);

// pair(fg, bg): slots 0-7 as the foreground, slot 8 or 9 as the background.
inline void write_pair(DosTextOutput& out, const AnsiPalette& palette, ColorSlot fg, ColorSlot bg)
{
    if (fg >= 0 && fg < slot_bkgnd1 && (bg == slot_bkgnd1 || bg == slot_bkgnd2))
        out.write(palette.pairs[fg][bg - slot_bkgnd1].view());
    else
        out.write(ansi_pair(palette, fg, bg).view());
}

}  // namespace zelk
