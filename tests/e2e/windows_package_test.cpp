// The zip that Windows sysops download, made by tools/package-windows from a
// Windows build: the program as built, and a README and a manual that
// Notepad shows as lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/child_setup.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace zelk::test {
namespace {

bool on_path(const char* tool)
{
    return run_child(ChildSetup{}, ChildProgram{"/bin/sh", {"-c", std::string("command -v ") + tool}, "/", {}})
               .exit_code == 0;
}

// Whether every line of `text` ends in CR LF, the last one included.
void expect_dos_lines(const std::string& text, const std::string& what)
{
    ASSERT_FALSE(text.empty()) << what;
    EXPECT_EQ(text.back(), '\n') << what << " does not end its last line";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            ADD_FAILURE() << what << ": a line ends in LF alone at byte " << i;
            return;
        }
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            ADD_FAILURE() << what << ": a CR that ends no line at byte " << i;
            return;
        }
    }
}

TEST(WindowsPackage, TheZipHoldsTheProgramAndTextsForWindows)
{
    ZELK_WINDOWS_PROGRAM_OR_SKIP(program);
    for (const char* tool : {"zip", "unzip", "groff"})
        if (!on_path(tool))
            GTEST_SKIP() << tool << " is not installed (tools/setup installs it)";
    TempDir work;
    const std::string zip = work.file("zelk.zip");
    RunResult made = run_child(ChildSetup{}, ChildProgram{"/bin/bash",
                                                          {std::string(ZELK_SOURCE_DIR) + "/tools/package-windows",
                                                           "--program", program, "--out", zip},
                                                          work.path(),
                                                          {}});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string unpacked = work.file("unpacked");
    RunResult unzipped =
        run_child(ChildSetup{}, ChildProgram{"/usr/bin/env", {"unzip", "-q", zip, "-d", unpacked}, work.path(), {}});
    ASSERT_EQ(unzipped.exit_code, 0) << unzipped.err;
    EXPECT_EQ(names_in(unpacked), (std::set<std::string>{"README.TXT", "ZELK.EXE", "ZELK.TXT"}));
    EXPECT_TRUE(read_file(unpacked + "/ZELK.EXE") == read_file(program)) << "ZELK.EXE is not the program as built";

    const std::string readme = read_file(unpacked + "/README.TXT");
    expect_dos_lines(readme, "README.TXT");
    expect_dos_lines(read_file(unpacked + "/ZELK.TXT"), "ZELK.TXT");
    // Written for Windows sysops first.
    EXPECT_EQ(readme.rfind("ZELK 1.70 for Windows\r\n", 0), 0u);
    for (const char* told : {"ZELK.EXE CONFIG", "LOGOFF.BAT", "\\\\SERVER\\NET\\", "CR LF", "ZELK.TXT"})
        EXPECT_NE(readme.find(told), std::string::npos) << "README.TXT does not tell of " << told;
    // Its logoff batch hands ERRORLEVEL 0 on to whatever the board runs next.
    const std::string batch_end = "\r\n  :DONE\r\n  EXIT /B 0\r\n";
    std::size_t done = readme.find("\r\n  :DONE\r\n");
    ASSERT_NE(done, std::string::npos);
    EXPECT_EQ(readme.compare(done, batch_end.size(), batch_end), 0) << readme.substr(done, 40);

    // The manual that --help names is the one in the zip.
    Board board;
    install_windows(board, std::nullopt, unpacked + "/ZELK.EXE");
    RunResult help = board.run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("see ZELK.TXT"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zelk::test
