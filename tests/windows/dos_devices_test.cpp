// DOS device names, which every Windows folder seems to hold, are never
// board files: opening COM1 would wait on a serial line, NUL reads empty.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;

// The name decides, whatever its case, its extension or a blank before the dot. Nothing is created
// in the folder first, yet each name must count as something other than a plain file.
TEST(WindowsDevices, AreRefusedAsBoardFiles)
{
    TempDir dir;
    for (const char* name : {"NUL", "nul", "CON", "con.txt", "AUX", "PRN.LOG", "COM1", "lpt1.dat", "NUL .TXT"}) {
        SCOPED_TRACE(name);
        std::string path = dir.file(name);
        EXPECT_FALSE(host::open_file(HostPath(path), {}).ok());
        EXPECT_FALSE(open_board_file(HostPath(path)).ok());
        // The same request creates a file in the next test, so a failure here is due to the name.
        EXPECT_FALSE(open_for_writing(HostPath(path), WriteRequest{true, false, false}).ok());
        EXPECT_FALSE(is_plain_file(HostPath(path)));
        EXPECT_TRUE(is_other_than_plain_file(HostPath(path)));
        FileReplacement replacement;
        EXPECT_NE(replacement.begin(HostPath(path), ReplaceOptions{}), ReplaceStart::ready);
    }
}

TEST(WindowsDevices, NamesThatOnlyLookLikeThemAreFiles)
{
    TempDir dir;
    // Near misses: a longer word that begins with a device name, a port number of two digits, and
    // port 0.
    for (const char* name : {"NULL", "COM10", "CONSOLE.TXT", "LPT0", "AUXFILE"}) {
        SCOPED_TRACE(name);
        std::string path = dir.file(name);
        BoardFile made = open_for_writing(HostPath(path), WriteRequest{true, false, false});
        ASSERT_TRUE(made.ok()) << made.error;
        EXPECT_TRUE(is_plain_file(HostPath(path)));
        EXPECT_TRUE(open_board_file(HostPath(path)).ok());
    }
}

}  // namespace
}  // namespace zelk
