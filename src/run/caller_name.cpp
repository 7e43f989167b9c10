#include "run/caller_name.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "run/bbs_environment.h"
#include "run/file_problem_window.h"
#include "window/program_exit.h"
#include "window/text_window.h"

namespace zelk {
namespace {

constexpr int name_budget = 30;

[[noreturn]] void cannot_open(const std::string& path)
{
    diagnose_file("cannot open the caller's name", path, errno);
    // Its picture is in the screen memory by the time end_program unwinds
    // this frame, and stays there when the window goes. A window whose cells
    // cannot be had is left alone by what follows, so its failure is no news
    // here: the diagnostic and the exit code still tell.
    TextWindow window;
    static_cast<void>(text_window_open(window, Rect{20, 5, 61, 11}, Background::red, Color::white,
                                       Frame::double_line, Shadow::black));
    show_file_problem(window, Color::yellow, "Unable to Open", path);
    end_program(1);
}

}  // namespace

std::string caller_file_path() { return bbs_environment().gt_dir + "GTUSER.BBS"; }

char* read_caller_name(char (&name)[caller_name_size])
{
    std::string path = caller_file_path();
    // Left open until the program ends, as the BBS expects of its callers.
    static DosTextFile file;
    if (!file.open(path))
        cannot_open(path);
    return take_caller_name(file, name);
}

char* take_caller_name(DosTextFile& file, char (&name)[caller_name_size])
{
    int c;
    do
        c = file.get();
    while (c >= 0 && c != ' ');

    int length = 0;
    // The first name may take all but one place: the blank after it counts too.
    while (length < name_budget - 1 && (c = file.get()) >= 0 && c != ' ')
        name[length++] = static_cast<char>(c);
    int blank = length;
    name[length++] = ' ';
    while (length < name_budget && (c = file.get()) >= 0 && c != ' ')
        name[length++] = static_cast<char>(c);
    name[length] = '\0';

    if (name[blank + 1] == ';')
        name[blank] = '\0';
    return name;
}

}  // namespace zelk
