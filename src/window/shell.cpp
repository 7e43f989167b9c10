#include "window/shell.h"

#include <cstdlib>
#include <string_view>

#include "window/console_backend.h"

extern char** environ;

namespace zelk {

std::string command_interpreter()
{
    for (const char* name : {"COMSPEC", "SHELL"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "/bin/sh";
}

namespace {

// "EXIT", "Exit", "eXit", ...: every case form of the word but "exit" itself,
// which is the shell's own.
std::vector<std::string> exit_words()
{
    std::vector<std::string> words;
    for (int mask = 1; mask < 16; ++mask) {
        std::string word = "exit";
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i))
                word[static_cast<std::size_t>(i)] = static_cast<char>(word[static_cast<std::size_t>(i)] - 'a' + 'A');
        words.push_back(word);
    }
    return words;
}

constexpr const char* exit_body = "() { exit \"$@\"; }";
constexpr const char* saved_env = "ZELK_SHELL_ENV";

}  // namespace

std::vector<std::string> shell_environment(int definitions_fd)
{
    std::vector<std::string> env;
    const char* own_env = nullptr;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view setting(*entry);
        // Anything of the same names from outside is replaced by ours.
        if (setting.rfind("BASH_FUNC_", 0) == 0 && setting.find("%%=") != std::string_view::npos) {
            std::string_view name = setting.substr(10, setting.find("%%=") - 10);
            bool ours = false;
            for (const std::string& word : exit_words())
                ours = ours || name == word;
            if (ours)
                continue;
        }
        if (setting.rfind(std::string(saved_env) + "=", 0) == 0)
            continue;
        if (definitions_fd >= 0 && setting.rfind("ENV=", 0) == 0) {
            own_env = *entry + 4;
            continue;
        }
        env.emplace_back(setting);
    }
    for (const std::string& word : exit_words())
        env.push_back("BASH_FUNC_" + word + "%%=" + exit_body);
    if (definitions_fd >= 0) {
        env.push_back("ENV=/dev/fd/" + std::to_string(definitions_fd));
        if (own_env)
            env.push_back(std::string(saved_env) + "=" + own_env);
    }
    return env;
}

std::string shell_definitions(int definitions_fd)
{
    std::string text;
    for (const std::string& word : exit_words())
        text += word + exit_body + "\n";
    // ENV is expanded as the shell expands it: eval in double quotes does the
    // same to the sysop's value.
    text += "if [ -n \"${ZELK_SHELL_ENV-}\" ]; then ENV=$ZELK_SHELL_ENV; export ENV; unset ZELK_SHELL_ENV; "
            "eval \". \\\"$ENV\\\"\"; else unset ENV; fi\n";
    text += "exec " + std::to_string(definitions_fd) + "<&-\n";
    return text;
}

void run_command_processor()
{
    ConsoleBackend& backend = console_backend();
    backend.present();
    backend.run_shell();
}

}  // namespace zelk
