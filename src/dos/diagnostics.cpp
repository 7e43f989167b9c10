#include "dos/diagnostics.h"
#include "dos/system_error.h"

#include <cstring>

#include "dos/dos_path.h"
#include "dos/dos_text.h"
#include "dos/host_files.h"

namespace zelk {
namespace {

// Process-wide: any layer may find a problem, and only the entry, once the
// terminal is handed back, writes the lines out.
std::vector<std::string> held;

// The separators as the system's own shell writes them: a path given to
// us with '/' on Windows (argv, GTPATH) is pasted into cmd with '\'.
std::string in_own_separators(std::string text)
{
    for (char& c : text)
        if (host::is_separator(c))
            c = host::own_separator();
    return text;
}

// A path the reader can paste into a shell wherever it stands.
std::string from_the_root(const HostPath& host)
{
    std::string path = host.text;
    if (host::root_length(path) > 0)
        return in_own_separators(std::move(path));
    std::string full = host::current_folder().text;
    if (full.empty())
        return in_own_separators(std::move(path));
    if (path == ".")
        return in_own_separators(std::move(full));
    if (path.size() >= 2 && path[0] == '.' && host::is_separator(path[1]))
        path.erase(0, 2);
    if (!host::is_separator(full.back()))
        full += host::own_separator();
    return in_own_separators(full + path);
}

void diagnose_path(std::string_view what, const DosPath& dos_path, std::string_view reason)
{
    std::string text(what);
    text += ": ";
    HostPath host = host_path(dos_path);
    if (host.empty()) {
        // Only a drive without its folder maps to nothing.
        char drive = dos_path.empty() ? '?' : upper(dos_path.text[0]);
        text += dos_path.text;
        text += ": drive ";
        text += drive;
        text += ": has no folder (ZELK_DRIVE_";
        text += drive;
        text += " is not set)";
    } else {
        text += from_the_root(host);
        if (!reason.empty()) {
            text += ": ";
            text += reason;
        }
    }
    diagnose(text);
}

}  // namespace

void diagnose(std::string_view text)
{
    std::string line = "zelk: ";
    // Names come from the board's files and the environment: a control byte
    // in one must not reach a log or a terminal as itself. '?' still matches
    // it when the path is pasted into a shell.
    for (char c : text)
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    held.push_back(std::move(line));
}

namespace {

void diagnose_host_path(std::string_view what, const HostPath& path, std::string_view reason)
{
    std::string text(what);
    text += ": ";
    text += from_the_root(path);
    if (!reason.empty()) {
        text += ": ";
        text += reason;
    }
    diagnose(text);
}

const char* reason_of(int error) { return error != 0 ? system_error_text(error) : ""; }

}  // namespace

void diagnose_file(std::string_view what, const DosPath& path, int error)
{
    diagnose_path(what, path, reason_of(error));
}

void diagnose_file(std::string_view what, const DosPath& path, std::string_view reason)
{
    diagnose_path(what, path, reason);
}

void diagnose_file(std::string_view what, const HostPath& path, int error)
{
    diagnose_host_path(what, path, reason_of(error));
}

void diagnose_file(std::string_view what, const HostPath& path, std::string_view reason)
{
    diagnose_host_path(what, path, reason);
}

std::string shown_host_path(const DosPath& path)
{
    HostPath host = host_path(path);
    return host.empty() ? path.text : from_the_root(host);
}

std::string shown_host_path(const HostPath& path) { return from_the_root(path); }

std::vector<std::string> take_diagnostics()
{
    std::vector<std::string> lines;
    lines.swap(held);
    return lines;
}

}  // namespace zelk
