#include "config/config_screen.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "config/color_editor.h"
#include "config/config_menu.h"
#include "config/config_storage.h"
#include "config/field_editors.h"
#include "config/program_title.h"
#include "dos/diagnostics.h"
#include "window/console.h"
#include "window/console_backend.h"
#include "window/framed_screen.h"
#include "window/keyboard.h"
#include "window/program_exit.h"
#include "window/screen.h"
#include "window/shell.h"
#include "window/speaker.h"

namespace zelk {
namespace {


void whole_screen_cleared()
{
    console_window(Rect{1, 1, screen_width, screen_height});
    console_text_background(Background::black);
    console_clear_window();
}

void leave_screen()
{
    whole_screen_cleared();
    console_puts("\n\rThank you for Using ");
    console_puts(program_title_text);
}

// What a key of the menu did: the menu stays, or is left; when a save from
// keys piped in failed, it is left with that save's reason.
struct MenuStep {
    bool leave = false;
    std::optional<std::string> unsaved;
};

// The end of a long path says more than its start.
std::string fit(const std::string& text, int width)
{
    const auto room = static_cast<std::size_t>(width);
    if (text.size() <= room)
        return text;
    return "..." + text.substr(text.size() - (room - 3));
}

// The box of a failed save; its last line says what happens next.
void show_save_failure(const std::string& reason, const char* last_line)
{
    framed_screen(Rect{5, 16, 76, 23}, Background::red, Color::white, Frame::double_line, shadow_in(Color::black));
    console_hide_cursor();
    const int width = console_state().right - console_state().left + 1;
    console_text_color(Color::yellow);
    console_goto(1, 2);
    center_line("Unable To Save Configuration");
    console_text_color(Color::white);
    console_goto(1, 3);
    center_line(fit(program_path().text, width).c_str());
    console_goto(1, 4);
    center_line(fit(reason, width).c_str());
    console_goto(1, 6);
    center_line(last_line);
}

// A failed save is shown and the edits stay, so that the sysop can put the
// cause right and save again, or leave with Esc. Keys from a pipe or a file
// cannot: the run ends at once and says why on standard error (the box
// stays on a terminal that shows the screen), rather than taking the
// script's next key as the sysop's answer to it. The day of the last run is
// the daily run's: a screen left open across a change of day keeps the day
// the nodes have stored since. Once saved the screen is left.
MenuStep save_and_exit()
{
    SaveResult saved = save_config_settings(config(), program_path());
    if (!saved.ok && console_backend().keys_piped())
        return {true, saved.reason};
    if (!saved.ok) {
        show_save_failure(saved.reason, "Press Any Key To Return To The Menu");
        read_key();
        return {};
    }
    console_show_cursor();
    return {true, std::nullopt};
}

// Left when the sysop confirms, without a save.
MenuStep abort_after_confirmation()
{
    speaker_tone(1750);
    speaker_wait(200);
    speaker_silence();
    framed_screen(Rect{15, 17, 68, 22}, Background::red, Color::white, Frame::double_line, shadow_in(Color::black));
    console_show_cursor();
    console_text_color(Color::white);
    center_line("\nAbort Changes And Exit [y/N] ?\n");
    console_text_color(Color::yellow);
    center_line("[-]");
    console_goto(26, 3);
    const int answer = std::toupper(read_char());
    if (answer == 'Y') {
        console_window(Rect{1, 1, screen_width, screen_height});
        console_clear_window();
        console_show_cursor();
        return {true, std::nullopt};
    }
    return {};
}

void command_shell()
{
    whole_screen_cleared();
    console_text_color(Color::light_blue);
    console_puts("Type EXIT to Return to ");
    console_text_color(Color::yellow);
    console_puts(program_title_text);
    console_show_cursor();
    run_command_processor();
}

void error_box()
{
    framed_screen(Rect{32, 21, 46, 23}, Background::red, Color::white, Frame::double_line,
                  shadow_in(Color::dark_grey));
    console_text_color(blinking(Color::yellow));
    center_line("=> ERROR <=");
    for (int hertz = 800; hertz > 50; hertz -= 50) {
        speaker_tone(hertz);
        speaker_wait(25);
    }
    speaker_silence();
    speaker_wait(1000);
    // Whatever was typed while the box stood belongs to the mistake: a paste
    // costs one box, not one for every key the keyboard held.
    flush_keyboard();
}

// An item that keeps the menu on the screen.
template <void (*Action)()>
MenuStep stays()
{
    Action();
    return {};
}

// Each item answers to its main-row key and to its keypad key (Num Lock on),
// or to a letter in either case. Its action says whether the menu is left.
struct MenuKey {
    std::uint16_t values[2];
    MenuStep (*action)();
};

const MenuKey menu_keys[] = {
    {{0x0231, 0x4F31}, stays<edit_bbs_name>},
    {{0x0332, 0x5032}, stays<[] { edit_bulletin_path(BulletinFile::yesterday_ascii); }>},
    {{0x0433, 0x5133}, stays<[] { edit_bulletin_path(BulletinFile::yesterday_ansi); }>},
    {{0x0534, 0x4B34}, stays<[] { edit_bulletin_path(BulletinFile::today_ascii); }>},
    {{0x0635, 0x4C35}, stays<[] { edit_bulletin_path(BulletinFile::today_ansi); }>},
    {{0x0736, 0x4D36}, stays<edit_colors>},
    {{0x0837, 0x4737}, stays<edit_min_access>},
    {{0x0938, 0x4838}, stays<edit_excluded_levels>},
    {{0x0A39, 0x4939}, stays<[] { ask_yes_no(YesNoSetting::totals_box); }>},
    {{0x1E41, 0x1E61}, stays<[] { ask_yes_no(YesNoSetting::clear_screen); }>},
    {{0x3042, 0x3062}, stays<toggle_ascii_bits>},
    {{0x2E43, 0x2E63}, stays<select_gt_version>},
    {{0x1F53, 0x1F73}, save_and_exit},
    {{0x011B, 0x011B}, abort_after_confirmation},
    {{0x2044, 0x2064}, stays<command_shell>},
};

MenuStep act_on(std::uint16_t key)
{
    for (const MenuKey& entry : menu_keys)
        if (key == entry.values[0] || key == entry.values[1])
            return entry.action();
    error_box();
    return {};
}

}  // namespace

void config_screen()
{
    draw_config_menu();
    flush_keyboard();
    // The whole screen as the menu left it. Putting it back at every pass is
    // what removes prompts, error boxes and the colour editor.
    std::array<Cell, screen_width * screen_height> menu_image;
    console_get_rect(Rect{1, 1, screen_width, screen_height}, menu_image.data());
    MenuStep step;
    while (!step.leave) {
        console_hide_cursor();
        console_put_rect(Rect{1, 1, screen_width, screen_height}, menu_image.data());
        show_config_values();
        console_get_rect(Rect{1, 1, screen_width, screen_height}, menu_image.data());
        step = act_on(read_key());
    }
    if (step.unsaved) {
        diagnose_file("the save (S) failed, nothing was saved", program_path(), *step.unsaved);
        show_save_failure(*step.unsaved, "Nothing Was Saved");
        console_hide_cursor();
        end_program(config_save_failed_exit_code);
    }
    leave_screen();
    end_program(0);
}

}  // namespace zelk
