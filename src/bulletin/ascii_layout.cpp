/*
 * Draws the same bulletin without colours, in plain 7-bit characters or in code page 437 line
 * characters. A BoxSet picked once per file supplies the characters, so both sets share the
 * drawing code and differ only in the screen clear, the shadow and the closing lines of the
 * notice. The table is written in one pass over the log, adding up the calls for the totals box
 * that may follow it.
 */
#include "bulletin/ascii_layout.h"

#include "dos/box_chars.h"

namespace zelk {
namespace {

// The characters that draw one set's boxes. The 7-bit set has no joints:
// its lines across the table are plain runs of "-".
struct BoxSet {
    // Both sets are filled in by position, and nearly all members are char: a reordered member
    // still compiles but draws the wrong corner or side.
    char top_left, line, top_right, side;
    char head_left, head_joint, head_right;
    char bottom_left, bottom_joint, bottom_right;
    // The No Data box, which in the 8-bit set is double-lined and shadowed.
    char frame_top_left, frame_line, frame_top_right, frame_side, frame_bottom_left, frame_bottom_right;
    // Written after the right side of the notice box; empty in the 7-bit set, so those lines
    // simply end at the side.
    std::string_view frame_shadow;
};

constexpr BoxSet seven_bit_set = {'+', '-', '+', '|', '|', '-', '|', '+', '-', '+',
                                  '+', '-', '+', '|', '+', '+', ""};
constexpr char shade = box::light_shade;
// The closing '\0' is needed: the string_view made from this array finds its length by searching
// for it.
constexpr char frame_shade[] = {shade, shade, '\0'};
constexpr BoxSet eight_bit_set = {
    box::across_top_left,    box::double_horizontal, box::across_top_right,  box::single_vertical,
    box::across_left_tee,    box::across_down_tee,   box::across_right_tee,  box::across_bottom_left,
    box::across_up_tee,      box::across_bottom_right,
    box::double_top_left,    box::double_horizontal, box::double_top_right,  box::double_vertical,
    box::double_bottom_left, box::double_bottom_right, frame_shade};

// Returns a reference to a constant that lasts as long as the program, so callers may hold on to
// it.
const BoxSet& box_set(AsciiSet set) { return set == AsciiSet::seven_bit ? seven_bit_set : eight_bit_set; }

// A box around one line of text, centred by the margin rule; `words` and
// `value` together are the box's text.
void write_text_box(DosTextOutput& out, const BoxSet& b, std::string_view words, std::string_view value)
{
    // As in the ANSI box, 20 characters of text give 22 line characters and a box 24 wide, but
    // there is no shadow, and a blank line follows the box.
    std::size_t length = words.size() + value.size();
    int margin = box_margin(length);
    out.repeat(' ', margin);
    out.put(b.top_left);
    out.repeat(b.line, static_cast<int>(length) + 2);
    out.put(b.top_right);
    out.put('\n');
    out.repeat(' ', margin);
    out.put(b.side);
    out.put(' ');
    out.write(words);
    out.write(value);
    out.put(' ');
    out.put(b.side);
    out.put('\n');
    out.repeat(' ', margin);
    out.put(b.bottom_left);
    out.repeat(b.line, static_cast<int>(length) + 2);
    out.put(b.bottom_right);
    out.write("\n\n");
}


// Takes only the side character, the one part of the set a row uses. The widths have to match the
// 73 characters inside the table's frame.
void write_row(DosTextOutput& out, char side, const CallerRecord& record)
{
    TableRow row(out);
    row.spaces(2);
    row.put(side);
    row.put(' ');
    row.text(record.name, 28);
    row.put(side);
    row.put(' ');
    row.text(record.city, 28);
    row.put(side);
    row.put(' ');
    row.count(record.calls_today);
    row.put(' ');
    row.put(side);
    row.put(' ');
    row.count(record.total_calls);
    row.put(' ');
    row.put(side);
    row.line_end();
}

}  // namespace

AsciiSet ascii_set(const ConfigRecord& config)
{
    // Only the character '7' selects the 7-bit set; any other value, a zero byte included, gives
    // the 8-bit one.
    return config.ascii_bits == '7' ? AsciiSet::seven_bit : AsciiSet::eight_bit;
}

void write_ascii_bulletin(DosTextOutput& out, const BulletinSettings& settings, AsciiSet set,
                          CallerLogReader& log)
{
    const BoxSet& b = box_set(set);
    // The 7-bit file is plain text for any terminal: no escape at all.
    if (set == AsciiSet::eight_bit && settings.clear_screen)
        out.write("\x1B[2J");
    out.put('\n');
    write_text_box(out, b, title_words(settings.day), settings.bbs_name);

    out.write("  ");
    out.put(b.top_left);
    // 73 is also the length of both heading texts below, so a changed text must keep that length
    // or its right side moves.
    out.repeat(b.line, 73);
    out.put(b.top_right);
    out.put('\n');
    out.write("  ");
    out.put(b.side);
    out.write("      Callers Log-in                   Calling                Times On   ");
    out.put(b.side);
    out.put('\n');
    out.write("  ");
    out.put(b.side);
    out.write("           Name                         From                Today  Total ");
    out.put(b.side);
    out.put('\n');
    out.write("  ");
    // The rule leaves its line open, so the line end is written separately, here and after the
    // bottom rule.
    write_table_rule(out, b.head_left, b.line, b.head_joint, b.head_right);
    out.put('\n');

    // Collects calls_today, not total_calls, over the rows written; it stays 0 for an empty log.
    CallTotal total = 0;
    while (std::optional<CallerRecord> record = log.next()) {
        total = add_calls(total, record->calls_today);
        write_row(out, b.side, *record);
    }

    out.write("  ");
    write_table_rule(out, b.bottom_left, b.line, b.bottom_joint, b.bottom_right);
    // Yesterday's totals box follows the table without a blank line.
    out.write(settings.day == BulletinDay::today ? "\n\n" : "\n");

    // Only the text of decimal()'s temporary is passed on, and it stays valid until the call
    // returns.
    if (settings.totals_box)
        write_text_box(out, b, totals_words(settings.day), decimal(static_cast<std::int64_t>(total)).view());
}

namespace {

// The lines of the box that says no data is on file, two tabs in.
struct AsciiNoDataBox {
    DosTextOutput& out;
    const BoxSet& b;

    // With tab stops every 8 columns the box starts in column 16 and is 41 wide, ending in column
    // 56. The shadow is passed in because the top two lines have none.
    void frame_line(char left, char fill, char right, std::string_view shadow)
    {
        out.write("\t\t");
        out.put(left);
        out.repeat(fill, 39);
        out.put(right);
        out.write(shadow);
        out.put('\n');
    }

    // No spaces are added around the text, unlike in the ANSI box, so it must be all 39 characters
    // wide itself.
    void text_line(std::string_view text)
    {
        out.write("\t\t");
        out.put(b.frame_side);
        out.write(text);
        out.put(b.frame_side);
        out.write(b.frame_shadow);
        out.put('\n');
    }
};

}  // namespace

void write_ascii_no_data(DosTextOutput& out, const BulletinSettings& settings, AsciiSet set)
{
    const BoxSet& b = box_set(set);
    if (set == AsciiSet::eight_bit && settings.clear_screen)
        out.write("\x1B[2J");
    out.write("\n\n\n");

    AsciiNoDataBox box{out, b};
    box.frame_line(b.frame_top_left, b.frame_line, b.frame_top_right, "");
    box.frame_line(b.frame_side, ' ', b.frame_side, "");
    box.text_line("        No Data Currently On File      ");
    box.frame_line(b.frame_side, ' ', b.frame_side, b.frame_shadow);
    box.text_line(settings.day == BulletinDay::today ? "           For Today's Callers         "
                                                     : "          For Yesterdays Callers       ");
    box.frame_line(b.frame_side, ' ', b.frame_side, b.frame_shadow);
    box.frame_line(b.frame_bottom_left, b.frame_line, b.frame_bottom_right, b.frame_shadow);

    // The 7-bit box has no shadow, so it gets no shadow line either, just two blank lines.
    if (set == AsciiSet::seven_bit) {
        out.write("\n\n");
    } else {
        out.write("\t\t");
        // Two tabs and 9 spaces lead to column 25; 34 shade characters then end in column 58,
        // under the second column of the side shadow.
        out.repeat(' ', 9);
        out.repeat(shade, 34);
        out.write("\n\n\n\n\n\n");
    }
}

}  // namespace zelk
