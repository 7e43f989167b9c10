/*
 * Lets board tests run a Windows build of the program under wine. windows_program tells whether
 * that is possible, or why not, and gives the path that install_windows copies into the board. The
 * wine path and the prefix are each worked out once and then shared by the whole test process.
 */
#include "support/wine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/child_setup.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

std::string found_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The last entry ends at dirs.size(), which puts start one past it and ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

const std::string& wine()
{
    static const std::string found = found_on_path("wine");
    return found;
}

// wineboot -i in a new prefix: about five seconds, no display needed.
std::string made_prefix()
{
    // Static, so the folder lasts until the process ends; wine_prefix keeps handing out a path
    // inside it.
    static std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
    std::string prefix = folder->file("prefix");
    ChildProgram wineboot{found_on_path("wineboot"), {"-i"}, "", {{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}}};
    if (run_child(ChildSetup{}, wineboot).exit_code != 0)
        ADD_FAILURE() << "wineboot -i could not make a prefix in " << prefix;
    return prefix;
}

}  // namespace

std::optional<std::string> windows_program(std::string& why)
{
    // The environment's first, so that one test build can try the 64- and
    // the 32-bit program in turn.
    const char* given = std::getenv("ZELK_WINDOWS_PROGRAM");
    // A variable that is set but empty counts as not given.
    std::string program = given && *given ? given : ZELK_WINDOWS_PROGRAM;
    if (program.empty()) {
        why = "no Windows build given (configure with -DZELK_WINDOWS_PROGRAM=.../zelk.exe, or set it in the environment)";
        return std::nullopt;
    }
    if (!std::filesystem::exists(program)) {
        why = "the Windows build " + program + " is not there";
        return std::nullopt;
    }
    if (wine().empty()) {
        why = "wine is not installed";
        return std::nullopt;
    }
    return program;
}

const std::string& wine_prefix()
{
    // Runs on the first call only. A prefix named in the environment is used as it is, without
    // wineboot.
    static const std::string prefix = [] {
        const char* given = std::getenv("ZELK_WINEPREFIX");
        return given && *given ? std::string(given) : made_prefix();
    }();
    return prefix;
}

void install_windows(Board& board, const std::optional<ConfigRecord>& record, const std::string& program)
{
    // The record goes directly behind the program's own bytes; without one the copy is identical
    // to the build.
    std::string bytes = read_file(program);
    if (record)
        bytes += config_tail(*record);
    board.write("ZELK.EXE", bytes);
    start_with_windows_build(board);
}

void start_with_windows_build(Board& board)
{
    board.program_name = "ZELK.EXE";
    board.launcher = {wine()};
    // The first call in a process may have to make the prefix, which takes seconds.
    board.launcher_env = {{"WINEPREFIX", wine_prefix()}, {"WINEDEBUG", "-all"}};
}

// Undoes start_with_windows_build, so one board can be switched between the two builds. Only the
// way of starting changes; no file is written.
void start_with_this_build(Board& board)
{
    board.program_name = "zelk";
    board.launcher.clear();
    board.launcher_env.clear();
}

}  // namespace zelk::test
