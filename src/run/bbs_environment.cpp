#include "run/bbs_environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/dos_text.h"
#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

bool starts_with_lr(const std::string& line)
{
    return line.size() >= 3 && (line[0] == 'L' || line[0] == 'l') && (line[1] == 'R' || line[1] == 'r') &&
           line[2] == '=';
}

// The LAN directory named by the value after "LR=", or nothing.
std::optional<DosPath> lan_path_from(std::string value)
{
    // Read as text, the line ends at a NUL byte as any C string does; kept,
    // it would name one directory on screen and open another.
    value.resize(::strnlen(value.c_str(), value.size()));
    if (value.empty() || value[0] == '\n' || value[0] == '\r')
        return std::nullopt;
    upper_case(value);
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
    }
    if (value.empty() || !is_path_separator(value.back()))
        value += '\\';
    // A DOS path beginning with a backslash is relative to the current drive,
    // which a BBS batch may change: such a value is not used.
    if (relative_to_current_drive(DosPath(value)))
        return std::nullopt;
    return in_system_separators(DosPath(std::move(value)));
}

}  // namespace

BbsEnvironment& bbs_environment()
{
    static BbsEnvironment environment;
    return environment;
}

GtEnvironmentRead find_gt_environment()
{
    GtEnvironmentRead result;
    BbsEnvironment& env = result.environment;
    const char* gtpath = std::getenv("GTPATH");
    if (!gtpath) {
        result.status = GtEnvironmentStatus::gtpath_not_set;
        return result;
    }
    std::string gt_dir = gtpath;
    if (gt_dir.empty() || !is_path_separator(gt_dir.back()))
        gt_dir += '\\';
    upper_case(gt_dir);
    env.gt_dir = in_system_separators(DosPath(std::move(gt_dir)));

    result.cnf_path = env.gt_dir.file("GT.CNF");
    DosTextFile cnf;
    if (FileError opened = cnf.open(result.cnf_path); !opened.ok()) {
        result.status = GtEnvironmentStatus::gt_cnf_unopened;
        // An unmapped drive fails without a reason of the system's.
        result.error = host_path(result.cnf_path).empty() ? 0 : opened.error;
        return result;
    }
    // A read that fails is no end of the file: the LR= line may have been
    // behind it (or cut by it), and a run in the BBS's own folder would
    // count the call into another log than the other nodes'.
    for (std::optional<std::string> piece; (piece = cnf.read_piece(78)) && cnf.read_error() == 0;) {
        const std::string& line = *piece;
        if (starts_with_lr(line)) {
            env.lan_path = lan_path_from(line.substr(3));
            break;
        }
    }
    if (cnf.read_error() != 0) {
        env.lan_path.reset();
        result.status = GtEnvironmentStatus::gt_cnf_unreadable;
        result.error = cnf.read_error();
    }
    return result;
}

std::optional<int> tell_gt_environment_problem(const GtEnvironmentRead& found)
{
    switch (found.status) {
    case GtEnvironmentStatus::found:
        return std::nullopt;
    case GtEnvironmentStatus::gtpath_not_set:
        diagnose("GTPATH is not set; it names the BBS folder, the one with GT.CNF");
        return 3;
    case GtEnvironmentStatus::gt_cnf_unopened:
        diagnose_file("cannot open the BBS configuration", found.cnf_path, found.error);
        return 3;
    case GtEnvironmentStatus::gt_cnf_unreadable:
        diagnose_file("cannot read the BBS configuration", found.cnf_path, found.error);
        return 1;
    }
    return 1;
}

// What kept the board from being found, as the daily run and the screens
// tell it: on the console as well as on standard error; the exit code, or
// nullopt when the board was found.
std::optional<int> show_gt_environment_problem(const GtEnvironmentRead& found)
{
    switch (found.status) {
    case GtEnvironmentStatus::found:
        return std::nullopt;
    case GtEnvironmentStatus::gtpath_not_set:
        std::fputs("\nGTPATH Environment Variable Not Set\n", stdout);
        std::fflush(stdout);
        break;
    case GtEnvironmentStatus::gt_cnf_unopened:
        console_text_color(Color::red);
        console_printf("\nUnable To Open %s\n", found.cnf_path.text.c_str());
        break;
    case GtEnvironmentStatus::gt_cnf_unreadable:
        console_text_color(Color::red);
        console_printf("\nUnable To Read %s\n", found.cnf_path.text.c_str());
        break;
    }
    return tell_gt_environment_problem(found);
}

}  // namespace zelk
