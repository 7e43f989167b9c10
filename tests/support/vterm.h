// A terminal emulator for tests: bytes go in, cells come out, as libvterm's
// own harness checks its screen; or the whole screen as PC colours, to check
// against a Picture with pane_shows (support/tmux_screen.h).
//
// Without libvterm the tests that need it are still built, and each says at
// its start, with ZELK_VTERM_OR_SKIP(), that it is skipped and why.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/tmux_screen.h"

#ifdef ZELK_HAVE_VTERM
#include <vterm.h>
#define ZELK_VTERM_OR_SKIP() static_cast<void>(0)
#else
#define ZELK_VTERM_OR_SKIP() GTEST_SKIP() << "libvterm-dev is not installed"
#endif

namespace zelk::test {

struct VtermCell {
    char32_t glyph;
    int fg, bg;  // palette index, -1 for the terminal's default colour
    bool blink;
};

#ifdef ZELK_HAVE_VTERM
class Vterm {
public:
    Vterm(int rows, int columns) : vt_(vterm_new(rows, columns))
    {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
                if (prop == VTERM_PROP_CURSORVISIBLE)
                    static_cast<Vterm*>(user)->cursor_visible_ = value->boolean;
                return 1;
            };
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Vterm() { vterm_free(vt_); }
    Vterm(const Vterm&) = delete;
    Vterm& operator=(const Vterm&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
    // Bold with colours 30-37 shows their bright forms, as ANSI.SYS does.
    void show_bold_bright() { vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1); }

    // 1-based, as the screen memory counts.
    VtermCell cell(int column, int row) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        return {c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ', index_of(c.fg, true), index_of(c.bg, false),
                c.attrs.blink != 0};
    }

    // Every cell, its colours as PC colours.
    PaneScreen screen() const
    {
        int rows = 0, columns = 0;
        vterm_get_size(vt_, &rows, &columns);
        PaneScreen shown;
        for (int row = 1; row <= rows; ++row) {
            std::vector<PaneCell>& cells = shown.rows.emplace_back();
            for (int column = 1; column <= columns; ++column) {
                VtermCell c = cell(column, row);
                cells.push_back(PaneCell{c.glyph, pc_colour(c.fg), pc_colour(c.bg), c.blink});
            }
        }
        return shown;
    }

    // 1-based column and row of the cursor.
    int cursor_column() const { return cursor().col + 1; }
    int cursor_row() const { return cursor().row + 1; }
    bool cursor_visible() const { return cursor_visible_; }

private:
    // The ANSI palette's first sixteen with red and blue exchanged; others
    // stand for no PC colour at all.
    static int pc_colour(int index)
    {
        if (index == -1)
            return terminal_default;
        if (index < 0 || index > 15)
            return 1000;
        return (index & 0x0A) | ((index & 1) << 2) | ((index & 4) >> 2);
    }
    static int index_of(const VTermColor& colour, bool foreground)
    {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
            return -1;
        if (VTERM_COLOR_IS_INDEXED(&colour))
            return colour.indexed.idx;
        return -2;  // an RGB colour: never sent by the program
    }
    VTermPos cursor() const
    {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    bool cursor_visible_ = true;
};
#else
// Stands in where libvterm is missing, so that the tests build; none of
// them gets past ZELK_VTERM_OR_SKIP() to use it.
class Vterm {
public:
    Vterm(int, int) {}
    void feed(std::string_view) {}
    void resize(int, int) {}
    void show_bold_bright() {}
    VtermCell cell(int, int) const { return {U' ', -1, -1, false}; }
    PaneScreen screen() const { return {}; }
    int cursor_column() const { return 0; }
    int cursor_row() const { return 0; }
    bool cursor_visible() const { return false; }
};
#endif

}  // namespace zelk::test
