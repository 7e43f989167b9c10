// A Windows build of the program, run under wine by the tests that hold it
// up against this build on the same board.
#pragma once
#include <optional>
#include <string>

#include "config/config_record.h"
#include "support/board.h"

namespace zelk::test {

// The Windows build's zelk.exe named by ZELK_WINDOWS_PROGRAM in the
// environment, else the one the build was given, when it and wine are there;
// else nullopt, with `why` saying what is missing.
std::optional<std::string> windows_program(std::string& why);

// The wine prefix that the runs share: ZELK_WINEPREFIX when the environment
// has it, else one made for this test program, once, in a temporary folder.
const std::string& wine_prefix();

// The board starts a configured copy of the Windows build, "ZELK.EXE",
// under wine instead of this build's copy.
void install_windows(Board& board, const std::optional<ConfigRecord>& record, const std::string& program);
// Which of the two installed copies the board's runs start.
void start_with_windows_build(Board& board);
void start_with_this_build(Board& board);

}  // namespace zelk::test

// Skips the test, saying why, when no Windows build can be run here.
#define ZELK_WINDOWS_PROGRAM_OR_SKIP(variable)                        \
    std::string variable;                                            \
    {                                                                \
        std::string why_not;                                         \
        std::optional<std::string> found = windows_program(why_not); \
        if (!found)                                                  \
            GTEST_SKIP() << why_not;                                 \
        variable = *found;                                           \
    }
