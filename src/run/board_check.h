// zelk --check: everything a daily run would read, looked at in the order a
// run reads it, and said in one line each, so that a sysop setting up a
// board learns what is wrong before the first caller's run fails. Nothing
// is written or created; the caller log is read under its shared lock, which
// goes as soon as the log is read. No screen, no terminal: plain lines.
#pragma once
#include <string>
#include <vector>

#include "dos/dos_path.h"

namespace zelk {

enum class CheckLevel {
    ok,
    warning,  // the run goes on, but something is left out (a bulletin, the call)
    error,    // a daily run would fail
};

struct CheckItem {
    CheckLevel level = CheckLevel::ok;
    std::string item;  // what was looked at: "GT.CNF", "today ASCII", ...
    std::string path;  // the host path as found on disk; may be empty
    std::string text;  // what was found, or what is wrong and what to do
};

// Looks at the board of GTPATH and at `program_file`, the program's own file;
// fills the BBS environment as a run would, and changes nothing else. The
// items after one that would stop a run before it reads them (GTPATH, GT.CNF,
// the stored configuration) are not looked at.
std::vector<CheckItem> check_board(const HostPath& program_file);

// One item as its lines, each at most 100 columns (a word longer than that
// stands alone), ending in "\n": the level, the item, the path, then the text;
// a long path has the first line to itself.
std::string check_line(const CheckItem& item);

// One item as a JSON object on one line: level, item, path, message.
std::string check_json(const CheckItem& item);

// Prints the items on standard output (as lines, or with --json as JSON
// objects) and ends the program: 0 when a daily run would succeed (warnings
// allowed), 1 when one would fail, 2 for any other argument after --check.
[[noreturn]] void print_board_check(int count, char** options, const HostPath& program_file);

}  // namespace zelk
