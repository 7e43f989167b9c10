/*
 * Draws a caller bulletin as text mixed with ANSI escapes: a title box, a table with one row per
 * log record and an optional totals box, or a fixed notice when there is no log. Output is one
 * forward pass, so the colour pair last written stays in force from one helper to the next. The
 * box and row helpers start their lines by erasing or writing spaces and so need BkGnd2 in force
 * on entry; each line returns to it before its line end. Calls are summed while the rows are
 * written, so the totals box can only follow the table.
 */
#include "bulletin/ansi_layout.h"

#include "dos/box_chars.h"

namespace zelk {
namespace {

constexpr char box_top_left = box::across_top_left, box_line = box::double_horizontal;
constexpr char box_top_right = box::across_top_right, box_side = box::single_vertical;
constexpr char head_left = box::across_left_tee, head_joint = box::across_down_tee, head_right = box::across_right_tee;
constexpr char box_bottom_left = box::across_bottom_left, bottom_joint = box::across_up_tee;
constexpr char box_bottom_right = box::across_bottom_right;
constexpr char frame_top_left = box::double_top_left, frame_top_right = box::double_top_right;
constexpr char frame_side = box::double_vertical;
constexpr char frame_bottom_left = box::double_bottom_left, frame_bottom_right = box::double_bottom_right;
constexpr char shadow_block = box::full_block, shadow_half = box::upper_half_block;

// pair(fg, bg) of the bulletin being written.
struct Painter {
    DosTextOutput& out;
    const AnsiPalette& palette;
    void operator()(ColorSlot fg, ColorSlot bg) const { write_pair(out, palette, fg, bg); }
};

// Moves right without writing, so the cells passed over keep what the erase before it left there;
// 12 columns become "\e[12C".
void cursor_forward(DosTextOutput& out, int columns)
{
    out.write("\x1B[");
    out.write(decimal(columns).view());
    out.put('C');
}

// A box around one line of text (`words` in Headr, `value` in BBS Name),
// centred by the margin rule, with its shadow.
void write_text_box(DosTextOutput& out, const Painter& pair, std::string_view words, std::string_view value)
{
    // The box is length + 4 columns wide: two sides and a space inside each. 20 characters of text
    // give 22 line characters between the corners.
    int length = static_cast<int>(words.size() + value.size());
    int margin = box_margin(words.size() + value.size());

    // No pair is set here yet, so this erase uses the caller's: with BkGnd1 still in force the
    // margin would take the box's colour.
    out.write("\x1B[K");
    cursor_forward(out, margin);
    pair(slot_border, slot_bkgnd1);
    out.put(box_top_left);
    out.repeat(box_line, length + 2);
    out.put(box_top_right);
    // Back to BkGnd2 before the erase, or the box colour would run on to the right edge. The top
    // line has no shadow block; the shadow starts one row down.
    pair(slot_border, slot_bkgnd2);
    out.write("\x1B[K\n");

    out.write("\x1B[K");
    cursor_forward(out, margin);
    pair(slot_border, slot_bkgnd1);
    out.put(box_side);
    pair(slot_headr, slot_bkgnd1);
    out.put(' ');
    out.write(words);
    pair(slot_bbs_name, slot_bkgnd1);
    out.write(value);
    out.put(' ');
    pair(slot_border, slot_bkgnd1);
    out.put(box_side);
    pair(slot_shadow, slot_bkgnd2);
    out.put(shadow_block);
    out.write("\x1B[K\n");

    out.write("\x1B[K");
    cursor_forward(out, margin);
    pair(slot_border, slot_bkgnd1);
    out.put(box_bottom_left);
    out.repeat(box_line, length + 2);
    out.put(box_bottom_right);
    pair(slot_shadow, slot_bkgnd2);
    out.put(shadow_block);
    out.write("\x1B[K\n");

    // Still in the shadow's pair from the line above.
    out.write("\x1B[K     ");
    // Five spaces plus the margin start the lower shadow five columns in from the box's left edge.
    // With 20 characters of text it covers columns 5 to 24 of the box's own count, ending right
    // under the side shadow in column 24.
    cursor_forward(out, margin);
    out.repeat(shadow_half, length);
    out.write("\x1B[K\n");
}

void write_row(DosTextOutput& out, const AnsiPalette& palette, const CallerRecord& record)
{
    TableRow row(out);
    auto pair = [&](ColorSlot fg, ColorSlot bg) {
        // Indexes the prepared pairs without the range test write_pair makes: fg must be a slot
        // below slot_bkgnd1, and bg one of the two background slots.
        const AnsiPair& p = palette.pairs[fg][bg - slot_bkgnd1];
        row.write_fixed(p.bytes, p.length);
    };
    row.spaces(2);
    pair(slot_border, slot_bkgnd1);
    row.put(box_side);
    pair(slot_user, slot_bkgnd1);
    row.put(' ');
    // The column widths here must agree with the heading texts and the 73 line characters of the
    // table's top; changing one alone breaks the right side out of line.
    row.text(record.name, 28);
    pair(slot_border, slot_bkgnd1);
    row.put(box_side);
    pair(slot_home, slot_bkgnd1);
    row.put(' ');
    row.text(record.city, 28);
    pair(slot_border, slot_bkgnd1);
    row.put(box_side);
    pair(slot_calls, slot_bkgnd1);
    row.put(' ');
    row.count(record.calls_today);
    row.put(' ');
    pair(slot_border, slot_bkgnd1);
    row.put(box_side);
    pair(slot_calls, slot_bkgnd1);
    row.put(' ');
    row.count(record.total_calls);
    row.put(' ');
    pair(slot_border, slot_bkgnd1);
    row.put(box_side);
    pair(slot_shadow, slot_bkgnd2);
    row.put(shadow_block);
    row.write("\x1B[K");
    row.line_end();
}

// A row of the table's heading up to its right side, which the two rows
// close differently.
void heading_words(DosTextOutput& out, const Painter& pair, std::string_view words)
{
    // The indent is written in the pair left by the previous line, which must be on BkGnd2. On
    // return the border pair on BkGnd1 is in force, so the caller can draw the right side at once.
    out.write("  ");
    pair(slot_border, slot_bkgnd1);
    out.put(box_side);
    pair(slot_subject, slot_bkgnd1);
    out.write(words);
    pair(slot_border, slot_bkgnd1);
}

}  // namespace

void write_ansi_bulletin(DosTextOutput& out, const BulletinSettings& settings, const AnsiPalette& palette,
                         CallerLogReader& log)
{
    Painter pair{out, palette};
    if (settings.clear_screen)
        out.write("\x1B[2J");
    // Sets the background that the first erases, here and in write_text_box, depend on.
    pair(slot_border, slot_bkgnd2);
    out.write("\x1B[K\n");
    write_text_box(out, pair, title_words(settings.day), settings.bbs_name);
    out.write("\x1B[K\n");

    out.write("  ");
    pair(slot_border, slot_bkgnd1);
    out.put(box_top_left);
    // 73 characters and two corners make a table 75 wide, in columns 2 to 76 counted from 0; its
    // shadow stands in column 77.
    out.repeat(box_line, 73);
    out.put(box_top_right);
    pair(slot_border, slot_bkgnd2);
    out.write("\x1B[K\n");

    heading_words(out, pair, "      Callers Log-in                   Calling                Times On  ");
    // This heading text is 72 characters, one short of the inside width, and this space fills it
    // up. The second heading row brings all 73 itself.
    out.put(' ');
    out.put(box_side);
    pair(slot_border, slot_bkgnd2);
    out.write("\x1B[K\n");

    heading_words(out, pair, "           Name                         From                Today  Total ");
    out.put(box_side);
    pair(slot_shadow, slot_bkgnd2);
    out.put(shadow_block);
    pair(slot_border, slot_bkgnd2);
    out.write("\x1B[K\n");

    out.write("  ");
    pair(slot_border, slot_bkgnd1);
    write_table_rule(out, head_left, box_line, head_joint, head_right);
    pair(slot_shadow, slot_bkgnd2);
    out.put(shadow_block);
    pair(slot_border, slot_bkgnd2);
    out.write("\x1B[K\n");

    // Summed even when no totals box is wanted. An empty log leaves 0, and the table is then just
    // its heading and bottom line.
    CallTotal total = 0;
    while (std::optional<CallerRecord> record = log.next()) {
        total = add_calls(total, record->calls_today);
        write_row(out, palette, *record);
    }

    out.write("  ");
    pair(slot_border, slot_bkgnd1);
    write_table_rule(out, box_bottom_left, box_line, bottom_joint, box_bottom_right);
    pair(slot_shadow, slot_bkgnd2);
    out.put(shadow_block);
    out.write("\x1B[K\n");
    // 11 spaces and 67 half blocks reach columns 11 to 77, so the lower shadow ends under the side
    // shadow.
    out.repeat(' ', 11);
    out.repeat(shadow_half, 67);
    out.write("\x1B[K\n");
    out.write("\x1B[K\n");

    // The view points into the temporary made by decimal(), which lives until this call returns;
    // don't keep it in a variable.
    if (settings.totals_box)
        write_text_box(out, pair, totals_words(settings.day), decimal(static_cast<std::int64_t>(total)).view());

    // No line end after the reset: the BBS's own output follows.
    out.write("\x1B[K\n\x1B[0m");
}

namespace {

// The lines of the box that says no data is on file, 16 columns in, with
// its shadow on the right.
struct AnsiNoDataBox {
    DosTextOutput& out;
    Painter& pair;

    void frame_line(char left, char fill, char right, bool shadow)
    {
        // Erasing first paints the whole line in BkGnd2, so nothing has to be erased after the box
        // is drawn.
        out.write("\x1B[K\x1B[16C");
        pair(slot_border, slot_bkgnd1);
        out.put(left);
        out.repeat(fill, 39);
        out.put(right);
        if (shadow) {
            pair(slot_shadow, slot_bkgnd2);
            out.put(shadow_block);
            out.put(shadow_block);
        } else {
            // Without a shadow the box's own background would still be in force, and the next
            // line's erase would spread it over the full width.
            pair(slot_border, slot_bkgnd2);
        }
        out.put('\n');
    }

    // The text must be exactly 37 characters: with a space on each side it fills the 39 columns
    // that frame_line puts between the sides.
    void text_line(std::string_view text)
    {
        out.write("\x1B[K\x1B[16C");
        pair(slot_border, slot_bkgnd1);
        out.put(frame_side);
        out.put(' ');
        pair(slot_subject, slot_bkgnd1);
        out.write(text);
        pair(slot_border, slot_bkgnd1);
        out.put(' ');
        out.put(frame_side);
        pair(slot_shadow, slot_bkgnd2);
        out.put(shadow_block);
        out.put(shadow_block);
        out.put('\n');
    }
};

void blank_lines(DosTextOutput& out, int count)
{
    for (int i = 0; i < count; ++i)
        out.write("\x1B[K\n");
}

}  // namespace

void write_ansi_no_data(DosTextOutput& out, const BulletinSettings& settings, const AnsiPalette& palette)
{
    Painter pair{out, palette};
    if (settings.clear_screen)
        out.write("\x1B[2J");
    pair(slot_border, slot_bkgnd2);
    blank_lines(out, 7);

    AnsiNoDataBox box{out, pair};
    box.frame_line(frame_top_left, box_line, frame_top_right, false);
    box.frame_line(frame_side, ' ', frame_side, false);
    box.text_line("     No Data Currently On File       ");
    box.frame_line(frame_side, ' ', frame_side, true);
    box.text_line(settings.day == BulletinDay::today ? "         For Todays Callers          "
                                                     : "       For Yesterdays Callers        ");
    box.frame_line(frame_side, ' ', frame_side, true);
    box.frame_line(frame_bottom_left, box_line, frame_bottom_right, true);

    // Still in the shadow pair of the bottom frame line. The box and its two shadow columns end in
    // column 58, and 25 + 34 blocks end there too.
    out.write("\x1B[K\x1B[25C");
    out.repeat(shadow_block, 34);
    out.put('\n');
    blank_lines(out, 6);
    // The erase comes before the reset, so the last line is still painted in BkGnd2.
    out.write("\x1B[K\x1B[0m\n");
}

}  // namespace zelk
