// Files opened as DOS's deny-none opens were: other nodes read, write and
// replace a file while this one holds it.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <string_view>

#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"

#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

std::string read_all(int fd, std::size_t size)
{
    std::string text(size, '\0');
    ReadResult read = host::read_at(fd, text.data(), size, 0);
    text.resize(read.count);
    return text;
}

// The file at `path` replaced whole by `text`, as a bulletin is written.
void replace_whole(const std::string& path, std::string_view text)
{
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(HostPath(path), ReplaceOptions{}), ReplaceStart::ready);
    ASSERT_EQ(host::write_all(replacement.fd(), text.data(), text.size()).error, 0);
    ASSERT_TRUE(replacement.commit()) << replacement.error();
}

TEST(DenyNone, TwoWritersAndAReaderShareOneFile)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAY"), "0123456789");
    BoardFile first = open_for_writing(HostPath(dir.file("ZELK.DAY")), WriteRequest{});
    ASSERT_TRUE(first.ok()) << first.error;
    BoardFile second = open_for_writing(HostPath(dir.file("ZELK.DAY")), WriteRequest{});
    ASSERT_TRUE(second.ok()) << second.error;
    OpenResult reader = host::open_file(HostPath(dir.file("ZELK.DAY")), {});
    ASSERT_TRUE(reader.ok()) << reader.error;

    ASSERT_EQ(write_all_at(first.fd.get(), "AB", 2, 0).error, 0);
    ASSERT_EQ(write_all_at(second.fd.get(), "YZ", 2, 8).error, 0);
    EXPECT_EQ(read_all(reader.fd.get(), 10), "AB234567YZ");
}

// Another node replaces the file by a rename while this one reads it: the
// reader keeps the old contents, the name has the new ones.
TEST(DenyNone, AFileHeldOpenIsReplacedByARename)
{
    TempDir dir;
    write_file(dir.file("BULLETIN.TXT"), "old text");
    OpenResult reader = host::open_file(HostPath(dir.file("BULLETIN.TXT")), {});
    ASSERT_TRUE(reader.ok()) << reader.error;

    replace_whole(dir.file("BULLETIN.TXT"), "new text");

    EXPECT_EQ(read_file(dir.file("BULLETIN.TXT")), "new text");
    EXPECT_EQ(read_all(reader.fd.get(), 8), "old text");
    EXPECT_FALSE(names_open_file(HostPath(dir.file("BULLETIN.TXT")), reader.fd.get()));
}

// A file deleted while a node holds it open is no longer the file of its
// name, as an unlinked inode on POSIX, and still reads as it was.
TEST(DenyNone, AFileDeletedWhileOpenIsNoLongerTheFileOfItsName)
{
    TempDir dir;
    write_file(dir.file("ZELK.LOG"), "log");
    OpenResult held = host::open_file(HostPath(dir.file("ZELK.LOG")), {});
    ASSERT_TRUE(held.ok()) << held.error;
    EXPECT_TRUE(names_open_file(HostPath(dir.file("ZELK.LOG")), held.fd.get()));
    ASSERT_EQ(host::remove_file(HostPath(dir.file("ZELK.LOG"))).error, 0);
    if (test::file_exists(dir.file("ZELK.LOG")) && host::state_of(held.fd.get()).state.links != 0)
        GTEST_SKIP() << "this system keeps a deleted file's name, and tells nothing of the pending delete, "
                        "until its last handle is closed";
    EXPECT_FALSE(names_open_file(HostPath(dir.file("ZELK.LOG")), held.fd.get()));
    EXPECT_EQ(read_all(held.fd.get(), 3), "log");
}

// A reader holds the target while it is replaced: the old file steps aside
// and leaves nothing behind in the folder once the reader is done.
TEST(DenyNone, AReplacedFileHeldByAReaderLeavesNoCopyBehind)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAT"), "old");
    {
        OpenResult reader = host::open_file(HostPath(dir.file("ZELK.DAT")), {});
        ASSERT_TRUE(reader.ok()) << reader.error;
        replace_whole(dir.file("ZELK.DAT"), "new");
    }
    EXPECT_EQ(test::names_in(dir.path()), std::set<std::string>{"ZELK.DAT"});
    EXPECT_EQ(read_file(dir.file("ZELK.DAT")), "new");
}

// The change of day renames the log it holds and then asks whether the new
// name is still that file: the open handle must stay the same file through
// the rename.
TEST(DenyNone, AFileRenamedWhileOpenIsStillTheFileOfItsNewName)
{
    TempDir dir;
    write_file(dir.file("ZELK.DAT"), "log");
    OpenResult held = host::open_file(HostPath(dir.file("ZELK.DAT")), {});
    ASSERT_TRUE(held.ok()) << held.error;
    ASSERT_TRUE(names_open_file(HostPath(dir.file("ZELK.DAT")), held.fd.get()));

    OpenResult folder = host::open_root(HostPath(dir.path() + "/"));
    ASSERT_TRUE(folder.ok()) << folder.error;
    ASSERT_EQ(host::rename_in(folder.fd.get(), "ZELK.DAT", folder.fd.get(), "ZELK.OLD").error, 0);

    EXPECT_TRUE(names_open_file(HostPath(dir.file("ZELK.OLD")), held.fd.get()));
    write_file(dir.file("ZELK.DAT"), "another");
    EXPECT_FALSE(names_open_file(HostPath(dir.file("ZELK.DAT")), held.fd.get()));
}

}  // namespace
}  // namespace zelk
