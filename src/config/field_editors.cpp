/*
 * Prompts that change one setting each in the record config() returns; no save is made here.
 * Except for the plain toggle, an editor opens a red box, prints its question and a mask, puts the
 * cursor inside the brackets and reads a line or a key. The answer goes straight into the record's
 * fixed-width fields, with a default standing in for an empty line. Only a bulletin path is
 * checked, and it is asked for again until it passes.
 */
#include "config/field_editors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "config/full_path_check.h"
#include "config/read_line.h"
#include "dos/dos_text.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/keyboard.h"
#include "window/speaker.h"

namespace zelk {
namespace {

// Every prompt is the same red box; only its height differs.
void open_prompt(Rect box)
{
    framed_screen(box, Background::red, Color::white, Frame::double_line, shadow_in(Color::black));
    console_show_cursor();
}

// Only the text and its terminator are written: what stood after the old
// terminator stays, as it is stored.
template <std::size_t Width>
void store_text(char (&field)[Width], const std::string& text)
{
    // Longer text is cut to leave room for the terminator: with a Width of 36, n is at most 35 and
    // field[n] is still inside the array.
    std::size_t n = std::min(text.size(), Width - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The pointer leads into the live record and no longer carries the field's width, so whoever
// writes through it must keep the text short enough.
char* path_field(BulletinFile file)
{
    ConfigRecord& r = config();
    switch (file) {
    case BulletinFile::yesterday_ascii:
        return r.yesterday_ascii_path;
    case BulletinFile::yesterday_ansi:
        return r.yesterday_ansi_path;
    case BulletinFile::today_ascii:
        return r.today_ascii_path;
    case BulletinFile::today_ansi:
        break;
    }
    return r.today_ansi_path;
}

// The two lines in which the four path prompts differ; the rest of the window is common to them.
struct PathPrompt {
    const char* bulletin_line;
    const char* mask;
};

// There are 39 dashes between the brackets, one for each character that read_line(40) can hold.
// Change the mask and the limit together.
constexpr const char path_mask[] = "[---------------------------------------]";
constexpr const char path_mask_lf[] = "[---------------------------------------]\n";

PathPrompt path_prompt(BulletinFile file)
{
    switch (file) {
    case BulletinFile::yesterday_ascii:
        return {"Yesterday ASCII Bulletin\n", path_mask};
    case BulletinFile::yesterday_ansi:
        return {"Yesterday ANSI Bulletin\n", path_mask};
    case BulletinFile::today_ascii:
        return {"Today ASCII Bulletin\n", path_mask_lf};
    case BulletinFile::today_ansi:
        break;
    }
    return {"Today ANSI Bulletin\n", path_mask_lf};
}

// Shows the refusal in the prompt's own window, plays eight rising tones from 100 to 800 and
// returns only after a key. The cursor hidden here comes back when the caller opens the prompt
// again.
void refuse_path()
{
    console_text_color(blinking(Color::light_red));
    console_hide_cursor();
    center_line("\nFull Path And Filename Required");
    for (int hertz = 100; hertz <= 800; hertz += 100) {
        speaker_tone(hertz);
        speaker_wait(25);
    }
    speaker_silence();
    console_goto(1, 1);
    // A whole key, so that an extended key leaves nothing for the next prompt.
    read_key();
}

}  // namespace

void edit_bbs_name()
{
    open_prompt(Rect{15, 17, 69, 22});
    console_text_color(Color::white);
    console_clear_window();
    center_line("\nEnter The Name Of Your BBS\n");
    console_text_color(Color::yellow);
    center_line("[-----------------------------------]");
    console_goto(10, 3);
    // A limit of 36 holds 35 characters, as many as the mask has dashes.
    std::string text = read_line(36);
    store_text(config().bbs_name, text.empty() ? "Unknown BBS" : text);
}

void edit_bulletin_path(BulletinFile file)
{
    const PathPrompt prompt = path_prompt(file);
    for (;;) {
        open_prompt(Rect{15, 17, 69, 23});
        console_text_color(Color::white);
        center_line("\nEnter The Path To And Name Of Your\n");
        center_line(prompt.bulletin_line);
        console_text_color(Color::yellow);
        center_line(prompt.mask);
        console_goto(8, 4);
        std::string text = read_line(40);
        // NONE is put in without the check, which would refuse it for having neither a drive nor a
        // leading slash. For the same reason NONE typed by hand is refused; only an empty line
        // gives it.
        if (text.empty())
            text = "NONE";
        else if (!is_full_path(text)) {
            refuse_path();
            continue;
        }
        // Every path field is 41 bytes wide and read_line holds at most 39.
        char* field = path_field(file);
        std::memcpy(field, text.c_str(), text.size() + 1);
        upper_case(field);
        return;
    }
}

void edit_min_access()
{
    open_prompt(Rect{15, 17, 69, 23});
    console_text_color(Color::white);
    center_line("\nMinimum Access Level To Include\n\n");
    console_text_color(Color::yellow);
    center_line("[-]");
    console_goto(27, 4);
    // A limit of 2 leaves room for one character, so front() is the whole answer, kept in the case
    // it was typed. The test for an empty line must come first, as front() needs a character.
    std::string text = read_line(2);
    config().min_access = text.empty() ? 'z' : text.front();
}

void edit_excluded_levels()
{
    open_prompt(Rect{15, 17, 69, 23});
    console_text_color(Color::white);
    center_line("\nEnter Any Access Levels That Should\n");
    center_line("Be EXCLUDED From The Bulletins\n");
    console_text_color(Color::yellow);
    center_line("[-----------------------------------]");
    console_goto(10, 4);
    std::string text = read_line(36);
    store_text(config().excluded_levels, text.empty() ? "NONE" : text);
}

void ask_yes_no(YesNoSetting setting)
{
    open_prompt(Rect{15, 17, 69, 23});
    if (setting == YesNoSetting::totals_box) {
        center_line("Would You Like To Have A Totals Box\n");
        center_line("At The End Of Your Bulletins?\n");
    } else {
        center_line("Would You Like To Add A Clear Screen\n");
        center_line("At The Beginning Of The Bulletins?\n");
    }
    center_line("[Y/n]\n");
    console_text_color(Color::yellow);
    center_line("[-]");
    console_goto(27, 4);
    int answer = read_char();
    // A single key answers, with no Enter needed after it. Enter itself gives Y, the default that
    // the capital letter in the prompt announces.
    char value = answer == 'n' || answer == 'N' ? 'N' : 'Y';
    ConfigRecord& r = config();
    (setting == YesNoSetting::totals_box ? r.totals_box : r.clear_screen) = value;
}

void toggle_ascii_bits()
{
    char& bits = config().ascii_bits;
    bits = bits == '7' ? '8' : '7';
}

void select_gt_version()
{
    open_prompt(Rect{25, 17, 59, 22});
    center_line("Select The Version Of GT In Use\n");
    static const char* const options[2] = {
        "          14.00 - 18.00        ",
        "             18.00\xE1 +          ",
    };
    // On the stored version, so that Enter at once keeps it: starting on the
    // first, as the old program did, turned an 18.00 board into a 14.00 one.
    int selected = config().gt_version == '2' ? 2 : 1;
    // Each pass redraws both options, with the bar on the selected one, and then waits for a key.
    // Up and Down wrap round, other keys change nothing, and Enter is the only way out.
    for (;;) {
        for (int option = 1; option <= 2; ++option) {
            console_goto(2, 2 + option);
            bool on = option == selected;
            console_text_color(on ? Color::black : Color::white);
            console_text_background(on ? Background::light_grey : Background::red);
            console_puts(options[option - 1]);
        }
        std::uint16_t key = read_key();
        if (key == key::up)
            selected = selected == 1 ? 2 : selected - 1;
        else if (key == key::down)
            selected = selected == 2 ? 1 : selected + 1;
        else if (key == key::enter) {
            // The choice is stored as a digit character, 1 or 2, the form in which the starting
            // selection is read above.
            config().gt_version = static_cast<char>('0' + selected);
            return;
        }
    }
}

}  // namespace zelk
