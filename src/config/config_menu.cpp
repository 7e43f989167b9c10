/*
 * Paints the configuration menu in two layers that share one window and its row numbers. The fixed
 * layer is drawn once, and the menu loop keeps a screen image of it; the values are then written
 * over that image on every pass, straight from config().
 */
#include "config/config_menu.h"

#include <cstddef>

#include "config/config_record.h"
#include "window/console.h"
#include "window/framed_screen.h"

namespace zelk {
namespace {

// The labels and values stand in this window: column c is screen column
// c + 11, row r screen row r + 2.
void label_area() { console_window(Rect{12, 3, 72, 23}); }

// A text field shows no more than its width, terminated or not.
template <std::size_t Width>
void show_text(int column, int row, const char (&field)[Width], int padded_to)
{
    console_goto(column, row);
    // The precision ends the read at the array's last byte, and the padding blanks the rest:
    // "NONE" padded to 40 is followed by 36 blanks.
    console_printf("%-*.*s", padded_to, static_cast<int>(Width), field);
}

// Any value other than 'Y' shows as NO, whose trailing blank covers the S of an earlier YES.
void show_yes_no(int column, int row, char value)
{
    console_goto(column, row);
    console_puts(value == 'Y' ? "YES" : "NO ");
}

void show_char(int column, int row, char value)
{
    console_goto(column, row);
    console_putch(value);
}

}  // namespace

void draw_config_menu()
{
    console_hide_cursor();
    framed_screen(Rect{1, 1, 80, 25}, Background::cyan, Color::yellow, Frame::single_line, no_shadow);
    framed_screen(Rect{10, 2, 72, 23}, Background::blue, Color::yellow, Frame::none, shadow_in(Color::black));

    // The white keys go down first with gaps between them, and the yellow captions fill the gaps:
    // "S)" takes columns 4 and 5, so its caption starts at 6.
    console_text_color(Color::white);
    console_goto(4, 22);
    console_puts("S)               [ESC]                  D)        ");
    console_text_color(Color::yellow);
    console_goto(6, 22);
    console_puts("ave and Exit");
    console_goto(27, 22);
    console_puts("Abort and Exit");
    console_goto(46, 22);
    console_puts("os Shell");

    console_goto(1, 1);
    center_line("ZELK Configuration");

    label_area();
    console_text_color(Color::white);
    // Each break steps two rows down and back to column 1, so the items fall on odd rows 1 to 19,
    // the rows show_config_values() uses.
    console_puts("   Your BBS Name:\n\n\r"
                 "   Yesterday ASCII:\n\n\r"
                 "   Yesterday ANSI:\n\n\r"
                 "   Today ASCII:\n\n\r"
                 "   Today ANSI:\n\n\r"
                 "   Configure ANSI Colors\n\n\r"
                 "   Exclude Access Lvls\n\n\r"
                 "   Include Total Calls\n\n\r"
                 "   Use 7 or 8 Bit Characters for ASCII Bulletin?\n\n\r"
                 "   GT Version:");

    console_goto(33, 11);
    console_text_color(Color::light_cyan);
    console_puts("7. ");
    console_text_color(Color::white);
    console_puts("Minimum Access:");
    console_goto(31, 15);
    console_text_color(Color::light_cyan);
    console_puts("A. ");
    console_text_color(Color::white);
    console_puts("Add ANSI Clear Screen? ");

    // 7 and A are absent from this column because they share rows 11 and 15 with 6 and 9.
    console_text_color(Color::light_cyan);
    console_goto(1, 1);
    console_puts("1.\n\n\r2.\n\n\r3.\n\n\r4.\n\n\r5.\n\n\r6.\n\n\r8.\n\n\r9.\n\n\rB.\n\n\rC.");
}

void show_config_values()
{
    const ConfigRecord& r = config();
    // Set on every pass, since the colour editor leaves a different window behind.
    label_area();
    console_text_background(Background::blue);
    console_text_color(Color::yellow);
    show_text(21, 1, r.bbs_name, 36);
    show_text(21, 3, r.yesterday_ascii_path, 40);
    show_text(21, 5, r.yesterday_ansi_path, 40);
    show_text(21, 7, r.today_ascii_path, 40);
    show_text(21, 9, r.today_ansi_path, 40);
    show_char(53, 11, r.min_access);
    show_text(25, 13, r.excluded_levels, 36);
    show_yes_no(25, 15, r.totals_box);
    show_yes_no(57, 15, r.clear_screen);
    show_char(51, 17, r.ascii_bits);
    console_goto(18, 19);
    // Both texts fill 13 cells, so either covers the other; any other value prints nothing.
    if (r.gt_version == '1')
        console_puts("14.00 - 18.00");
    else if (r.gt_version == '2')
        console_puts("18.00\xE1 +     ");
}

}  // namespace zelk
