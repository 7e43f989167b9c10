#include "config/color_editor.h"

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "dos/box_chars.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/keyboard.h"

namespace zelk {
namespace {

// One run of cells of the preview: a text at a place inside the editor's
// window, in the colours of a foreground slot and a background slot.
struct PreviewPiece {
    int row;
    int column;
    std::string text;
    ColorSlot foreground;
    ColorSlot background;
};

std::string repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// The bulletin's own box characters, so that the preview draws what it writes.
constexpr char top_left = box::across_top_left, top_right = box::across_top_right;
constexpr char bottom_left = box::across_bottom_left, bottom_right = box::across_bottom_right;
constexpr char horizontal = box::double_horizontal, vertical = box::single_vertical;
constexpr char block = box::full_block, upper_half = box::upper_half_block;
constexpr char left_tee = box::across_left_tee, right_tee = box::across_right_tee;
constexpr char down_tee = box::across_down_tee, up_tee = box::across_up_tee;

// A row of the caller table's frame: its ends and the tees between the columns.
std::string table_rule(char first, char tee, char last)
{
    return first + repeat(28, horizontal) + tee + repeat(29, horizontal) + tee + repeat(6, horizontal) + tee +
           repeat(6, horizontal) + last;
}

std::vector<PreviewPiece> caller_row(int row, const char* name, const char* city, const char* today,
                                     const char* total)
{
    const std::string bar(1, vertical);
    return {
        {row, 3, bar, slot_border, slot_bkgnd1},
        {row, 4, name, slot_user, slot_bkgnd1},
        {row, 32, bar, slot_border, slot_bkgnd1},
        {row, 33, city, slot_home, slot_bkgnd1},
        {row, 62, bar, slot_border, slot_bkgnd1},
        {row, 63, today, slot_calls, slot_bkgnd1},
        {row, 68, " " + bar, slot_border, slot_bkgnd1},
        {row, 70, total, slot_calls, slot_bkgnd1},
        {row, 75, " " + bar, slot_border, slot_bkgnd1},
        {row, 77, std::string(1, block), slot_shadow, slot_bkgnd2},
    };
}

// The title box with its shadow, then the caller table with its shadow.
// Shadow blocks stand on the outer background, as in the bulletin itself.
const std::vector<PreviewPiece>& preview()
{
    static const std::vector<PreviewPiece> pieces = [] {
        const std::string bar(1, vertical);
        const std::string shadow(1, block);
        std::vector<PreviewPiece> p = {
            {2, 22, top_left + repeat(35, horizontal) + top_right, slot_border, slot_bkgnd1},
            {3, 22, bar + " ", slot_border, slot_bkgnd1},
            {3, 24, "Todays Callers At", slot_headr, slot_bkgnd1},
            {3, 41, " The Unknown BBS ", slot_bbs_name, slot_bkgnd1},
            {3, 58, bar, slot_border, slot_bkgnd1},
            {3, 59, shadow, slot_shadow, slot_bkgnd2},
            {4, 22, bottom_left + repeat(35, horizontal) + bottom_right, slot_border, slot_bkgnd1},
            {4, 59, shadow, slot_shadow, slot_bkgnd2},
            {5, 30, repeat(30, upper_half), slot_shadow, slot_bkgnd2},
            {7, 3, top_left + repeat(72, horizontal) + top_right, slot_border, slot_bkgnd1},
        };
        const char* headings[2] = {
            "        Callers Log-in                  Calling               Times On  ",
            "             Name                        From               Today Total ",
        };
        for (int i = 0; i < 2; ++i) {
            int row = 8 + i;
            p.push_back({row, 3, bar, slot_border, slot_bkgnd1});
            p.push_back({row, 4, headings[i], slot_subject, slot_bkgnd1});
            p.push_back({row, 76, bar, slot_border, slot_bkgnd1});
        }
        p.push_back({9, 77, shadow, slot_shadow, slot_bkgnd2});
        p.push_back({10, 3, table_rule(left_tee, down_tee, right_tee), slot_border, slot_bkgnd1});
        p.push_back({10, 77, shadow, slot_shadow, slot_bkgnd2});
        for (const PreviewPiece& piece :
             caller_row(11, " Revararar Varedoduz        ", " Bucksnort, TN               ", "    4", "  491"))
            p.push_back(piece);
        for (const PreviewPiece& piece :
             caller_row(12, " Morton Pell                ", " Washington, DC              ", "   11", " 1279"))
            p.push_back(piece);
        p.push_back({13, 3, table_rule(bottom_left, up_tee, bottom_right), slot_border, slot_bkgnd1});
        p.push_back({13, 77, shadow, slot_shadow, slot_bkgnd2});
        p.push_back({14, 13, repeat(65, upper_half), slot_shadow, slot_bkgnd2});
        return p;
    }();
    return pieces;
}

// The record is packed, so its slots are read by value, never through a
// pointer of their own: they may not be aligned.
int slot_number(int slot) { return config().colors[slot]; }
Color slot_color(int slot) { return Color{slot_number(slot)}; }
Background slot_background(int slot) { return Background{slot_number(slot)}; }

void draw_pass()
{
    console_hide_cursor();
    // White, so that every blank of the window is the same cell on each pass.
    console_text_color(Color::white);
    console_text_background(slot_background(slot_bkgnd2));
    console_clear_window();
    for (const PreviewPiece& piece : preview()) {
        console_goto(piece.column, piece.row);
        console_text_color(slot_color(piece.foreground));
        console_text_background(slot_background(piece.background));
        console_write(piece.text);
    }
    console_goto(5, 16);
    console_text_color(Color::white);
    console_text_background(slot_background(slot_bkgnd2));
    console_puts("Use F1 thru F10 to change Colors   [ESC] To Exit   ALT-R Reset Colors");

    console_window(Rect{2, 22, 79, 23});
    console_text_background(Background::cyan);
    console_text_color(Color::black);
    console_clear_window();
    console_puts(" F1      F2      F3      F4      F5      F6      F7      F8      F9      F10\n\r"
                 "Headr BBS Name Subject  User    Home   #Calls  Border  Shadow  BkGnd1  BkGnd2");
    console_window(Rect{2, 5, 79, 20});
}

// Foregrounds run 0 to 15, backgrounds 0 to 7, then back to 0. The slot is
// compared as the signed number it is stored as, so a value out of range from
// a damaged record starts again at 0, and a negative one simply counts up.
void step_slot(int slot)
{
    const int highest_before_wrap = slot >= slot_bkgnd1 ? 6 : 14;
    const int value = slot_number(slot);
    config().colors[slot] = value > highest_before_wrap ? std::int16_t{0} : static_cast<std::int16_t>(value + 1);
}

}  // namespace

void edit_colors()
{
    framed_screen(Rect{1, 4, 80, 21}, Background::black, Color::white, Frame::single_line, no_shadow);
    for (;;) {
        draw_pass();
        const std::uint16_t key = read_key();
        if (key == key::esc)
            return;
        if (key >= key::f1 && key <= key::f10 && (key & 0xFF) == 0)
            step_slot((key >> 8) - (key::f1 >> 8));
        else if (key == key::alt_r)
            for (int i = 0; i < 10; ++i)
                config().colors[i] = default_colors[i];
    }
}

}  // namespace zelk
