// The board's folders as a Windows sysop writes them in GTPATH and LR=: either
// separator is taken, and every path the program shows has the system's own,
// so that it can be pasted into cmd.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dos/diagnostics.h"
#include "dos/dos_path.h"
#include "run/bbs_environment.h"

#include "support/dos_text.h"
#include "support/environment_variable.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::ascii_upper;
using test::TempDir;
using test::write_file;

std::string backslashed(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

TEST(WindowsBoardFolders, GtpathAndTheLanFolderTakeTheSystemsSeparator)
{
    TempDir board;
    ASSERT_NE(board.path().find('/'), std::string::npos) << "the test needs a folder written with '/'";
    struct Case {
        const char* lr_line;
        std::optional<std::string> lan_path;
    } cases[] = {
        {"LR=F:/NET/", "F:\\NET\\"},
        {"LR=f:\\net", "F:\\NET\\"},
        // A network share is opened by its own name; a lone backslash is
        // relative to whatever drive is current, and not used.
        {"LR=\\\\SERVER\\NET\\", "\\\\SERVER\\NET\\"},
        {"LR=//server/net", "\\\\SERVER\\NET\\"},
        {"LR=\\NET\\", std::nullopt},
    };
    test::set_variable("GTPATH", board.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lr_line);
        write_file(board.file("GT.CNF"), std::string("NAME=Test\r\n") + c.lr_line + "\r\n");
        GtEnvironmentRead found = find_gt_environment();
        ASSERT_EQ(found.status, GtEnvironmentStatus::found);
        EXPECT_EQ(found.environment.gt_dir.text, ascii_upper(backslashed(board.path())) + "\\");
        EXPECT_EQ(found.environment.lan_path ? std::optional<std::string>(found.environment.lan_path->text) : std::nullopt,
                  c.lan_path);
    }
    test::unset_variable("GTPATH");
}

TEST(WindowsBoardFolders, MessagesNameFilesWithBackslashes)
{
    TempDir board;
    write_file(board.file("GT.CNF"), "NAME=Test\r\n");
    const std::string dos = ascii_upper(board.path()) + "/gt.cnf";
    const std::string shown = backslashed(board.path()) + "\\GT.CNF";  // as found on disk
    EXPECT_EQ(shown_host_path(DosPath(dos)), shown);
    EXPECT_EQ(shown_host_path(HostPath(board.path() + "/GT.CNF")), shown);
    take_diagnostics();
    diagnose_file("cannot open the BBS configuration", DosPath(dos), "a reason");
    diagnose_file("cannot read the configuration from the program file", HostPath(board.path() + "/ZELK.EXE"));
    std::vector<std::string> lines = take_diagnostics();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "zelk: cannot open the BBS configuration: " + shown + ": a reason");
    EXPECT_EQ(lines[1], "zelk: cannot read the configuration from the program file: " +
                            backslashed(board.path()) + "\\ZELK.EXE");
}

}  // namespace
}  // namespace zelk
