/*
 * Draws the daily run's screens by two routes. The status window's screens come from one table,
 * which show_status searches and writes row by row into a window its caller has opened; the
 * problem screens are drawn at once, in a window of their own or straight on the console. The
 * status window keeps its text and colours between calls, so a table entry relies on what the run
 * showed before it. Nothing here ends the program: the run does that.
 */
#include "run/daily_screens.h"

#include "config/program_title.h"
#include "run/file_problem_window.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/text_window.h"
#include "window/window_text.h"

namespace zelk {
namespace {

// What a row of the status window holds.
enum class Piece { none, text, title, caller, access_level };

// `text` is read for the none and text pieces; the other pieces get their words when the row is
// drawn. It is a plain pointer, so it has to be a literal or something else that outlives the
// table.
struct StatusRow {
    Piece piece = Piece::none;
    Color color = Color::white;
    const char* text = "";
};

// One screen of the status window: rows 1 to 5, centred.
struct StatusLayout {
    StatusScreen screen;
    bool clear;             // blanked first
    bool recolour;          // the window takes `background` before the rows
    Background background;  // of every row
    StatusRow rows[5];
    bool show;              // shown (the screens after `updating` already are)
};

constexpr Color W = Color::white, Y = Color::yellow, K = Color::black;
constexpr StatusRow none{};
constexpr StatusRow title(Color color) { return {Piece::title, color, ""}; }
constexpr StatusRow caller(Color color) { return {Piece::caller, color, ""}; }
constexpr StatusRow text(Color color, const char* words) { return {Piece::text, color, words}; }

// An entry can do without clear or recolour when the window is already as it needs it. The window
// opens green, so first_run_today keeps its colours; the two updated screens follow updating,
// which has made it blue. Since updating leaves rows 2 and 5 unwritten and blanks nothing,
// change_of_day has to clear the first-run text before it.
const StatusLayout status_screens[] = {
    {StatusScreen::first_run_today, false, false, Background::green,
     {text(K, "This Is The First Time ZELK"), text(K, "Has Been Executed Today"),
      text(K, "Please Standby While Yesterdays"), text(K, "Callers Bulletin Is Created"), none},
     true},
    {StatusScreen::clock_not_set, false, true, Background::red,
     {title(W), none, text(W, "The Clock Is Not Set"), none, text(Y, "No Updating Has Taken Place")}, true},
    {StatusScreen::access_too_low, false, true, Background::blue,
     {caller(W), {Piece::access_level, W, ""}, text(Y, "Does Not Have An Adequate"),
      text(Y, "Access Level To Be Included"), text(Y, "In The ZELK Bulletins")},
     true},
    {StatusScreen::access_excluded, false, true, Background::blue,
     {caller(W), {Piece::access_level, W, ""}, text(Y, "Has An Access Level"), text(Y, "That Is Excluded From"),
      text(Y, "The ZELK Bulletins")},
     true},
    {StatusScreen::updating, false, true, Background::blue,
     {title(W), none, text(W, "Updating Callers Data For"), caller(Y), none}, true},
    {StatusScreen::incomplete_logon, true, true, Background::red,
     {title(W), none, text(W, "Incomplete Logon Detected"), none, text(Y, "No Updating Has Taken Place")}, false},
    {StatusScreen::updated, true, false, Background::blue,
     {title(W), none, text(W, "Today's Caller Data Updated For"), caller(Y), none}, false},
    {StatusScreen::updated_bulletins_wait, true, false, Background::blue,
     {title(W), none, text(W, "Today's Caller Data Updated For"), caller(Y),
      text(Y, "Bulletins Wait For The Next Call")},
     false},
};

std::string row_text(const StatusRow& row, const std::string& caller, char access_letter)
{
    switch (row.piece) {
    case Piece::none:
    case Piece::text:
        return row.text;
    case Piece::title:
        return program_title_text;
    case Piece::caller:
        return caller;
    // The screens with this row need a letter from the caller: with the default 0 the string holds
    // a NUL, and read as a C string it ends after "(Access Level ".
    case Piece::access_level:
        return std::string("(Access Level ") + access_letter + ")";
    }
    return {};
}

}  // namespace

void show_status(TextWindow& status, StatusScreen screen, const std::string& caller, char access_letter)
{
    for (const StatusLayout& layout : status_screens) {
        if (layout.screen != screen)
            continue;
        // Rows without a piece are not written below, so old text has to go first:
        // incomplete_logon has nothing for row 4, where updating wrote the caller's name.
        if (layout.clear)
            text_window_clear(status);
        if (layout.recolour)
            text_window_set_colors(status, layout.background, Color::white);
        for (int row = 1; row <= 5; ++row) {
            const StatusRow& line = layout.rows[row - 1];
            if (line.piece != Piece::none)
                text_window_write(status, Column::centred, row, layout.background, line.color,
                                  row_text(line, caller, access_letter).c_str());
        }
        if (layout.show)
            text_window_show(status);
        return;
    }
}

void show_caller_file_problem(const FileFailure& failed)
{
    // Its picture is in the screen memory by the time the window goes, and
    // stays there. A window whose cells cannot be had is left alone by what
    // follows: the line for standard error and the exit code still tell.
    TextWindow window;
    static_cast<void>(text_window_open(window, Rect{20, 5, 61, 11}, Background::red, Color::white,
                                       Frame::double_line, Shadow::black));
    show_file_problem(window, Color::yellow, failed.headline, failed.dos_path);
}

void show_user_file_unopened(const DosPath& path, bool lan_path)
{
    // The area and the background are set before the clear, so that it blanks the whole screen in
    // black. The cursor, hidden when the run opened its windows, comes back because the program
    // ends on this screen.
    console_window(Rect{1, 1, 80, 24});
    console_text_background(Background::black);
    console_show_cursor();
    console_clear_window();
    framed_screen(Rect{20, 5, 61, 10}, Background::red, Color::white, Frame::double_line, shadow_in(Color::dark_grey));
    center_line("\nFATAL ERROR!\n");
    center_line("\aUnable to Open\n");
    center_line(path.text.c_str());
    console_text_color(Color::yellow);
    center_line(lan_path ? "\nPlease Double Check Your LAN PATH" : "\nPlease Double Check Your GTPATH");
}

void show_caller_not_found(const std::string& caller)
{
    // The outer frame is drawn again because this screen goes straight on the console, not through
    // the status window. The run then writes today's bulletins and, if they do not fail, shows the
    // credits.
    framed_screen(Rect{1, 1, 80, 24}, Background::cyan, Color::yellow, Frame::single_line, no_shadow);
    framed_screen(Rect{21, 5, 62, 10}, Background::red, Color::yellow, Frame::double_line, shadow_in(Color::dark_grey));
    console_text_color(Color::white);
    center_line("\nA Fatal Error Has Occurred!\n");
    center_line("I Was Unable To Locate\n");
    console_text_color(Color::yellow);
    center_line(caller.c_str());
    console_text_color(Color::white);
    center_line("\nIn The USER.CTL File");
}

}  // namespace zelk
