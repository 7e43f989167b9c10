#include "support/wine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/temp_dir.h"

namespace zelk::test {
namespace {

std::string found_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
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
    static std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
    std::string prefix = folder->file("prefix");
    std::string wineboot = found_on_path("wineboot");
    Environment environment = environment_with({{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}});
    std::vector<std::string> words = {wineboot, "-i"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.pointers.data()) != 0 ||
        ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "wineboot -i could not make a prefix in " << prefix;
    posix_spawn_file_actions_destroy(&actions);
    return prefix;
}

}  // namespace

std::optional<std::string> windows_program(std::string& why)
{
    // The environment's first, so that one test build can try the 64- and
    // the 32-bit program in turn.
    const char* given = std::getenv("ZELK_WINDOWS_PROGRAM");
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
    static const std::string prefix = [] {
        const char* given = std::getenv("ZELK_WINEPREFIX");
        return given && *given ? std::string(given) : made_prefix();
    }();
    return prefix;
}

void install_windows(Board& board, const std::optional<ConfigRecord>& record, const std::string& program)
{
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
    board.launcher_env = {{"WINEPREFIX", wine_prefix()}, {"WINEDEBUG", "-all"}};
}

void start_with_this_build(Board& board)
{
    board.program_name = "zelk";
    board.launcher.clear();
    board.launcher_env.clear();
}

}  // namespace zelk::test
