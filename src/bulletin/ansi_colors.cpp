#include "bulletin/ansi_colors.h"

namespace zelk {

AnsiPalette ansi_palette(const ConfigRecord& config, BulletinDay day)
{
    AnsiPalette p;
    p.two_escapes = day == BulletinDay::yesterday;
    // The colour editor stores nothing outside 0-15 and 0-7; a record that
    // does anyway keeps the low bits (so -1 is 15, 16 is 0), which keeps
    // every lookup inside its table.
    for (int slot = 0; slot < 10; ++slot) {
        int mask = slot < slot_bkgnd1 ? 15 : 7;
        p.colors[slot] = static_cast<std::uint8_t>(config.colors[slot] & mask);
    }
    return p;
}

void write_pair(DosTextOutput& out, const AnsiPalette& palette, ColorSlot fg, ColorSlot bg)
{
    std::size_t f = palette.colors[fg] & 15u;
    std::size_t b = palette.colors[bg] & 7u;
    if (palette.two_escapes) {
        out.write(ansi_fg[f]);
        out.write(ansi_bg[b]);
    } else {
        out.write(ansi_fg_open[f]);
        out.write(ansi_bg_close[b]);
    }
}

}  // namespace zelk
