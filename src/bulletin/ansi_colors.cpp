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
    for (int fg = 0; fg < slot_bkgnd1; ++fg)
        for (int bg = 0; bg < 2; ++bg)
            p.pairs[fg][bg] = ansi_pair(p, static_cast<ColorSlot>(fg), static_cast<ColorSlot>(slot_bkgnd1 + bg));
    return p;
}

AnsiPair ansi_pair(const AnsiPalette& palette, ColorSlot fg, ColorSlot bg)
{
    std::size_t f = palette.colors[fg] & 15u;
    std::size_t b = palette.colors[bg] & 7u;
    std::string_view first = palette.two_escapes ? ansi_fg[f] : ansi_fg_open[f];
    std::string_view second = palette.two_escapes ? ansi_bg[b] : ansi_bg_close[b];
    AnsiPair pair;
    first.copy(pair.bytes, first.size());
    second.copy(pair.bytes + first.size(), second.size());
    pair.length = static_cast<std::uint8_t>(first.size() + second.size());
    return pair;
}

}  // namespace zelk
