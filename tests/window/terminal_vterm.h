// A terminal emulator for tests: bytes go in, cells come out, as libvterm's
// own harness checks its screen.
#pragma once
#ifdef ZELK_HAVE_VTERM
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk::test {

struct VtermCell {
    char32_t glyph;
    int fg, bg;  // palette index, -1 for the terminal's default colour
    bool blink;
};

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

    // 1-based, as the screen memory counts.
    VtermCell cell(int column, int row) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        return {c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ', index_of(c.fg, true), index_of(c.bg, false),
                c.attrs.blink != 0};
    }

    // 1-based column and row of the cursor.
    int cursor_column() const { return cursor().col + 1; }
    int cursor_row() const { return cursor().row + 1; }
    bool cursor_visible() const { return cursor_visible_; }

private:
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

}  // namespace zelk::test
#endif
