// Portable: built into the Windows test program too (tests/windows.cmake).
#include "config/full_path_check.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

TEST(FullPathCheck, NeedsADriveADirectoryAndAName)
{
    struct Case {
        const char* text;
        bool full;
    } cases[] = {
        {"C:\\BBS\\TODAY.ASC", true},
        {"c:\\bbs\\today.asc", true},
        {"C:/BBS/TODAY.ASC", true},
        {"C:\\TODAY", true},           // no extension needed
        {"C:\\BBS\\*.ASC", true},      // wildcards are not refused
        {"C:\\BBS\\TOD?Y.A*", true},
        {"   C:\\BBS\\TODAY.ASC", true},  // leading blanks skipped
        {"C:BBS\\TODAY.ASC", true},    // a directory need not start at the root
        {"1:\\X\\Y", true},            // the drive letter is not looked at
        {"C:\\A.B.C", true},           // the extension is the part after the last dot
        {"C:\\BBS\\TODAY.", true},
        {"NONE", false},
        {"none", false},
        {"", false},
        {"   ", false},
        {"C:TODAY.ASC", false},        // no separator after the drive
        {"\\BBS\\TODAY.ASC", false},   // no drive
        {"BBS\\TODAY.ASC", false},
        {"C:\\BBS\\", false},          // ends in a separator
        {"C:\\", false},
        {"C:\\BBS\\.", false},         // "." and ".." are directories
        {"C:\\BBS\\..", false},
        {"C:\\BBS\\.ASC", false},      // an extension without a name
        {" C :\\BBS\\X", false},
        // Host paths: from the root, with a name after the last separator.
        {"/srv/bbs/today.asc", true},
        {"/today", true},
        {"  /srv/bbs/today.asc", true},
        {"/srv\\bbs\\today.asc", true},
        {"/srv/.hidden", true},
        {"/", false},
        {"/dir/", false},
        {"/dir/.", false},
        {"/dir/..", false},
        {"/dir\\", false},
        {"srv/bbs/today.asc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_full_path(c.text), c.full) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zelk
