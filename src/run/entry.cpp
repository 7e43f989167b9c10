#include "run/entry.h"
#include "dos/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>

#include "config/config_screen.h"
#include "config/config_storage.h"
#include "dos/diagnostics.h"
#include "dos/dos_path.h"
#include "dos/dos_text.h"
#include "dos/environment_settings.h"
#include "dos/host_system.h"
#include "run/bbs_environment.h"
#include "run/board_check.h"
#include "run/caller_list.h"
#include "run/date_acceptance.h"
#include "run/daily_run.h"
#include "window/console.h"
#include "window/console_backend.h"
#include "window/framed_screen.h"
#include "window/keyboard.h"
#include "window/program_exit.h"
#include "window/speaker.h"

namespace zelk {
namespace {

// The options a user may give in the first argument. A row's action is the
// whole run: it returns the exit code. New options are a new row here.
struct Option {
    std::initializer_list<const char*> names;
    const char* help;  // its line in --help; nullptr: told in the text above the table
    int (*run)(int argc, char** argv, const HostPath& own_file);
};

// A command that only prints draws nothing and reads no key: the terminal is
// handed back at once, so that Ctrl-C ends its wait for another node's lock
// as it ends any command, and what is typed meanwhile echoes.
void plain_output()
{
    console_backend().leave();
}

// Text a user asked for on standard output: a write that fails (a full disk,
// a closed pipe) must not look like success to a script.
int print_asked(const std::string& text, const char* what)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        diagnose(std::string("cannot write ") + what + ": " + system_error_text(errno));
        return 1;
    }
    return 0;
}

int show_usage(int, char**, const HostPath&);
int show_version(int, char**, const HostPath&);
int configure(int argc, char** argv, const HostPath& own_file);
int list_callers(int argc, char** argv, const HostPath& own_file);
int check_board(int argc, char** argv, const HostPath& own_file);
int accept_date(int argc, char** argv, const HostPath& own_file);

const Option options[] = {
    {{"--help", "-h", "-?", "/?"}, "this text", show_usage},
    {{"--version", "-V"}, "the program's name and version", show_version},
    {{"--config"}, nullptr, configure},
    {{"--list"}, "callers, JSON lines (--csv, --days, --day YYYY-MM-DD)", list_callers},
    {{"--check"}, "whether a daily run would succeed (--json: JSON)", check_board},
    {{"--accept-date"}, "this machine's date becomes the board's day", accept_date},
};

const Option* option_named(const char* argument)
{
    for (const Option& option : options)
        for (const char* name : option.names)
            if (std::strcmp(argument, name) == 0)
                return &option;
    return nullptr;
}

int show_usage(int, char**, const HostPath&)
{
    plain_output();
    std::string text =
        "Usage: zelk [CONFIG | OPTION]\n"
        "\n"
        "Run by the BBS's batch after each call, without an argument: counts the call\n"
        "and writes the bulletins. CONFIG, --config (any case): the settings screen.\n"
        "Options:\n";
    for (const Option& option : options) {
        if (!option.help)
            continue;
        std::string names;
        for (const char* name : option.names) {
            if (!names.empty())
                names += ", ";
            names += name;
        }
        names.resize(std::max<std::size_t>(names.size(), 24), ' ');
        text += "  ";
        text += names;
        text += option.help;
        text += '\n';
    }
    text +=
        "\n"
        "Environment:\n"
        "  GTPATH                  the BBS folder, with GT.CNF and GTUSER.BBS\n";
    if (drive_table_in_use())
        text += "  ZELK_DRIVE_X            the host folder for DOS drive X:, e.g. /srv/bbs/c\n";
    text +=
        "  ZELK_KEEP_DAYS          days the kept days' logs go back (31; 0: none)\n"
        "  ZELK_LOCK_WAIT          milliseconds to wait for another node (10000)\n"
        "  ZELK_NOW                run at 'YYYY-MM-DD HH:MM:SS' or '@SECONDS'\n"
        "\n"
        "Exit codes (each problem is told on standard error; see ";
    text += host::manual_name();
    text +=
        "):\n"
        "  0  done (also for a caller not in the user file, or left out)\n"
        "  1  GTUSER.BBS or ZELK.DAT unusable, or an incomplete logon\n"
        "  2  user control or program file unusable, bad option or setting, no terminal\n"
        "  3  GTPATH not set, or GT.CNF missing\n"
        "  4  CONFIG with its keys piped in: the save (S) failed, nothing was saved\n";
    return print_asked(text, "the help");
}

int show_version(int, char**, const HostPath&)
{
    plain_output();
    return print_asked(std::string(program_title) + "\n", "the version");
}

// Every wait for a key of the screens is one of a copy that has no settings
// yet: a batch that starts it without a terminal is told so.
bool unconfigured_copy = false;

// No key can come to the screens: what that means to the sysop. Keys that
// ran out are the end of a script piped in, and the screen it drove still
// stands, so it says so there too; without any input there is no screen to
// see.
void tell_no_key_for_the_screens(bool ran_out)
{
    if (!ran_out) {
        diagnose(unconfigured_copy ? "this copy is not configured yet: run zelk CONFIG in a terminal to configure it "
                                     "(or pipe its keys in, ending with S)"
                                   : "this screen needs a terminal able to show 80x25 colour, and a key from it");
        return;
    }
    diagnose(unconfigured_copy ? "the keys from standard input ran out before the save (S): nothing was saved, and "
                                 "this copy is still not configured; run zelk CONFIG in a terminal"
                               : "the keys from standard input ran out before the save (S): nothing was saved");
    console_window(Rect{1, 1, 80, 25});
    framed_screen(Rect{15, 10, 66, 15}, Background::red, Color::white, Frame::double_line, shadow_in(Color::black));
    console_text_color(Color::yellow);
    center_line("\nThe Keys Ran Out Before The Save\n");
    center_line(unconfigured_copy ? "Nothing Was Saved: Run ZELK CONFIG\n" : "Nothing Was Saved\n");
    console_hide_cursor();
}

void missing_config_screen()
{
    unconfigured_copy = true;
    console_clear_window();
    speaker_tone(300);
    speaker_wait(75);
    speaker_tone(150);
    speaker_wait(75);
    speaker_silence();
    console_hide_cursor();
    console_clear_window();
    framed_screen(Rect{10, 5, 72, 12}, Background::red, Color::white, Frame::single_line, no_shadow);
    console_text_color(Color::white);
    center_line(program_title);
    console_text_color(Color::yellow);
    center_line("\n\nAn Error Has Occured Reading\n");
    center_line("Your Configuration Options\n");
    center_line("Please Press Enter For Config Mode\n");
    flush_keyboard();
    read_key();
    config_screen();
}

// The configuration from the program file: a file without one gets the
// red screen and the editor.
LoadResult load_program_config()
{
    LoadResult loaded = load_config(program_path());
    if (loaded.status == ConfigLoad::stored)
        config() = loaded.record;
    if (loaded.status == ConfigLoad::missing)
        missing_config_screen();
    return loaded;
}

// The daily run, or the settings screen. The screens' own failures end
// here, whichever screen met them: no key that can come, or no memory for a
// frame (told where the frame was to be drawn).
void start(int argc, char** argv, const HostPath& own_file, bool config_asked)
{
    install_exit_handler(restore_console);
    // Before any file is opened: a setting that cannot be read would be
    // dropped without a word, and the run would go on with another.
    if (!check_environment_settings())
        end_program(2);
    set_program_path(own_file.empty() ? find_program_path(argc > 0 ? argv[0] : nullptr) : own_file);
    try {
        try {
            // What an earlier save had to set aside, now that it may have stopped.
            host::remove_set_aside_program_files(program_path());
            GtEnvironmentRead found = find_gt_environment();
            if (std::optional<int> code = show_gt_environment_problem(found))
                end_program(*code);
            bbs_environment() = std::move(found.environment);
            const BbsEnvironment& env = bbs_environment();
            LoadResult loaded = load_program_config();
            if (loaded.status == ConfigLoad::unreadable) {
                diagnose_file("cannot read the configuration from the program file", program_path(),
                              loaded.error);
                console_puts("Fatal Error Reading Configuration");
                end_program(2);
            }
            if (config_asked)
                config_screen();
            char version = config().gt_version;
            if (version == '1' || version == '2')
                run_daily(env, config(), program_path());
            // Only a damaged record gets here: the editor stores nothing else.
            console_text_color(Color::light_red);
            console_puts("\nUnknown GT Version In The Configuration: Run ZELK CONFIG\n");
            diagnose("the configuration names no known GT version; run zelk CONFIG to choose one");
            end_program(2);
        } catch (const NoKeyCanCome& no_key) {
            tell_no_key_for_the_screens(no_key.ran_out);
            end_program(2);
        }
    } catch (const FrameMemoryRanOut&) {
        console_puts("Error Mallocing\n");
        end_program(0);
    }
}

int run_start(int argc, char** argv, const HostPath& own_file, bool config_asked)
{
    return run_to_exit([&] { start(argc, argv, own_file, config_asked); });
}

int configure(int argc, char** argv, const HostPath& own_file) { return run_start(argc, argv, own_file, true); }

// A plain-lines option for scripts and the sysop: no configuration, no screen.
int run_plain(int argc, char** argv, const HostPath& own_file,
              void (*option)(int count, char** options, const HostPath& program_file))
{
    plain_output();
    return run_to_exit([&] {
        if (!check_environment_settings())
            end_program(2);
        option(argc - 2, argv + 2, own_file.empty() ? find_program_path(argc > 0 ? argv[0] : nullptr) : own_file);
    });
}

// Today's callers for scripts: nothing changed.
int list_callers(int argc, char** argv, const HostPath& own_file)
{
    return run_plain(argc, argv, own_file, list_today_callers);
}

// The board looked over for the sysop: nothing changed.
int check_board(int argc, char** argv, const HostPath& own_file)
{
    return run_plain(argc, argv, own_file, print_board_check);
}

// The sysop's word that this machine's date is right.
int accept_date(int argc, char** argv, const HostPath& own_file)
{
    return run_plain(argc, argv, own_file, accept_board_date);
}

// The first argument, as the board's batch and the sysop give it.
int dispatch(int argc, char** argv, const HostPath& own_file)
{
    const char* argument = argc > 1 && argv[1] ? argv[1] : "";
    if (const Option* option = option_named(argument))
        return option->run(argc, argv, own_file);
    if (asks_for_config(argument))
        return run_start(argc, argv, own_file, true);
    // A word keeps its old meaning (the daily run); an option we do not
    // know is most likely a typo, and the daily run would count a call.
    if (argument[0] == '-') {
        diagnose(std::string("unknown option '") + argument + "'; zelk --help lists the options");
        return 2;
    }
    return run_start(argc, argv, own_file, false);
}

// Whether `text` begins with `word` (upper case), in any case.
bool starts_with_word(const char* text, const char* word)
{
    for (; *word; ++text, ++word)
        if (upper(*text) != *word)
            return false;
    return true;
}

}  // namespace

bool asks_for_config(const char* argument)
{
    if (!argument)
        return false;
    return starts_with_word(argument, "/CONFIG") || starts_with_word(argument, "-CONFIG") ||
           starts_with_word(argument, "CONFIG");
}

namespace {

// A failure no step of the run expected (memory ran out, most likely):
// the run ends as any other does, the exit handler and the terminal's
// leave included, and says so in one line. What was not committed has been
// abandoned on the way here: every file being written belongs to an object
// that the unwinding has destroyed.
int end_after_failure(const char* what) noexcept
{
    int code = failed_run_exit_code;
    try {
        end_program(code);
    } catch (const ProgramExit& exit) {
        code = exit.code;
    } catch (...) {
        // The handler failed as well; the code stays.
    }
    try {
        diagnose(std::string("the run stopped: ") + what);
    } catch (...) {
        // No memory even for the line: straight to standard error, after
        // whatever was held before.
        const char text[] = "zelk: the run stopped: out of memory\n";
        host::write_to_standard_error(text, sizeof text - 1);
    }
    return code;
}

}  // namespace

int run_program(int argc, char** argv, const HostPath& own_file)
{
    int code;
    try {
        code = dispatch(argc, argv, own_file);
    } catch (const std::bad_alloc&) {
        code = end_after_failure("out of memory");
    } catch (const std::exception& failure) {
        code = end_after_failure(failure.what());
    }
    // The terminal is ours no longer: the lines go below the last picture.
    for (const std::string& line : take_diagnostics())
        std::fprintf(stderr, "%s\n", line.c_str());
    return code;
}

}  // namespace zelk
