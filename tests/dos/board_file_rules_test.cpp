// The rules for board files in a folder that others may write: what is read
// never comes through another user's link, what is written in place is
// neither another user's file nor one with other names elsewhere. Planted
// files belong to nobody (uid 65534), which needs root to arrange.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/file_replace.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

constexpr uid_t nobody = 65534;

// Gives the tests a root-only file in a root-only folder, which is what a planted link would
// expose. Owners and modes are real ones on disk, because they are the input to the rules under
// test.
struct BoardFileRules : ::testing::Test {
    TempDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    std::string secret = dir.file("private/SECRET");
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so no test goes on without the
        // ownership it relies on.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give files to another user";
        ASSERT_EQ(::mkdir(dir.file("private").c_str(), 0700), 0);
        write_file(secret, "root's own secret");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    }
    // A data folder of the given mode, owned by `owner`.
    std::string folder(const std::string& name, mode_t mode, uid_t owner = 0)
    {
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a string.
        std::string path = dir.file(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        // mkdir() has its mode cut down by the umask, so the exact bits, the sticky one included,
        // are set in a second step.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        return path;
    }
    static void plant_link(const std::string& target, const std::string& at, uid_t owner)
    {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
        // lchown() changes the link itself; chown() would follow it and give away the target, here
        // the secret.
        ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
    }
};

// In a folder that others may write, a link counts only if root or the folder's owner made it.
// Where only the owner may write, the link's owner does not matter. The sticky bit makes no
// difference: modes 01777 and 0777 are refused alike.
TEST_F(BoardFileRules, ReadingFollowsOnlyLinksOfTrustedUsersInSharedFolders)
{
    struct Case {
        const char* label;
        mode_t mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    } cases[] = {
        {"nobody's link in a sticky world-writable folder", 01777, 0, nobody, false},
        {"nobody's link in a world-writable folder", 0777, 0, nobody, false},
        {"nobody's link in a group-writable folder", 0770, 0, nobody, false},
        {"root's link in a world-writable folder", 01777, 0, 0, true},
        {"the folder owner's link", 01777, nobody, nobody, true},
        {"nobody's link in a folder only its owner may write", 0755, 0, nobody, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string data = folder("data" + std::to_string(n++), c.mode, c.folder_owner);
        plant_link(secret, data + "/ZELK.DAT", c.link_owner);
        BoardFile opened = open_board_file(HostPath(data + "/ZELK.DAT"));
        if (c.followed) {
            ASSERT_TRUE(opened.ok()) << std::strerror(opened.error);
            // Five zeroed bytes with at most four read leave a terminating zero for the string
            // comparison with the start of the secret.
            char bytes[5] = {};
            EXPECT_EQ(::read(opened.fd.get(), bytes, 4), 4);
            EXPECT_STREQ(bytes, "root");
            EXPECT_EQ(opened.refusal, FileRefusal::none);
        } else {
            EXPECT_FALSE(opened.ok());
            // The refusal uses the error of a link loop, so only the refusal field tells a foreign
            // link from a real loop.
            EXPECT_EQ(opened.error, ELOOP);
            EXPECT_EQ(opened.refusal, FileRefusal::foreign_link);
            EXPECT_FALSE(open_board_file(HostPath(data + "/ZELK.DAT")).ok());
        }
        // A link to the folder on the way is held to the same rule.
        plant_link(dir.file("private"), data + "/board", c.link_owner);
        // SECRET itself is a plain file, so the outcome hangs on the link in the middle of the
        // path alone.
        EXPECT_EQ(open_board_file(HostPath(data + "/board/SECRET")).ok(), c.followed);
    }
}

// A name that is not a plain file fails with an error while refusal stays none for the FIFO:
// refusal speaks of ownership and links only, so a caller has to look at ok() or error as well.
TEST_F(BoardFileRules, ReadingTakesOnlyAPlainFileAndNeverWaits)
{
    std::string data = folder("data", 01777);
    // No writer ever opens this FIFO, so a blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo((data + "/ZELK.DAT").c_str(), 0666), 0);
    BoardFile fifo = open_board_file(HostPath(data + "/ZELK.DAT"));
    EXPECT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.error, ENXIO);
    EXPECT_EQ(fifo.refusal, FileRefusal::none);
    ASSERT_EQ(::mkdir((data + "/ZELK.OLD").c_str(), 0700), 0);
    BoardFile folder_named = open_board_file(HostPath(data + "/ZELK.OLD"));
    EXPECT_FALSE(folder_named.ok());
    EXPECT_EQ(folder_named.error, EISDIR);
    BoardFile missing = open_board_file(HostPath(data + "/ZELK.DAY"));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error, ENOENT);

    // A plain file is left blocking, as any file is read.
    write_file(data + "/ZELK.DAY", "day");
    BoardFile day = open_board_file(HostPath(data + "/ZELK.DAY"));
    ASSERT_TRUE(day.ok());
    // O_RDONLY is 0, so this holds only when the access mode is read-only and O_NONBLOCK is clear
    // at the same time.
    EXPECT_EQ(::fcntl(day.fd.get(), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
}

// Ownership is asked for in two ways that must agree: made_by_trusted_user() on open descriptors,
// and the trusted flag that open_board_file() fills in. The trusted owners are the same as for
// links, root and the folder's owner.
TEST_F(BoardFileRules, AFileIsTheBoardsWhenItsOwnerIsTrusted)
{
    struct Case {
        const char* label;
        mode_t mode;
        uid_t folder_owner;
        uid_t file_owner;
        bool trusted;
    } cases[] = {
        {"nobody's file in a sticky world-writable folder", 01777, 0, nobody, false},
        {"nobody's file in a group-writable folder", 0770, 0, nobody, false},
        {"root's file", 01777, 0, 0, true},
        {"the folder owner's file", 01777, nobody, nobody, true},
        {"nobody's file in a folder only its owner may write", 0755, 0, nobody, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string data = folder("data" + std::to_string(n++), c.mode, c.folder_owner);
        write_file(data + "/ZELK.OLD", "MALLORY WAS HERE");
        ASSERT_EQ(::lchown((data + "/ZELK.OLD").c_str(), c.file_owner, c.file_owner), 0);
        int fd = ::open((data + "/ZELK.OLD").c_str(), O_RDONLY | O_CLOEXEC);
        // O_PATH is enough here, since the descriptor only has to identify the folder and its
        // attributes.
        int dir_fd = ::open(data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(dir_fd, 0);
        EXPECT_EQ(made_by_trusted_user(fd, dir_fd), c.trusted);
        ::close(fd);
        ::close(dir_fd);
        BoardFile opened = open_board_file(HostPath(data + "/ZELK.OLD"));
        // A foreign owner does not stop reading: the file opens in every case, and the caller must
        // look at trusted before relying on the contents.
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened.trusted, c.trusted);
    }
    // Descriptors that cannot be examined count as not trusted.
    EXPECT_FALSE(made_by_trusted_user(-1, -1));
}

// Writing in place is stricter than reading: in a shared folder the file needs a trusted owner and
// a single name. Each case is put first to check_open_for_writing() and then to
// open_for_writing(), and both must give the same refusal.
TEST_F(BoardFileRules, AFileOfAnotherUserOrWithOtherNamesIsNotWrittenInPlace)
{
    struct Case {
        const char* label;
        mode_t mode;
        uid_t owner;
        bool hard_linked;
        FileRefusal refusal;  // none: written
        int error;
    } cases[] = {
        {"root's file with another name elsewhere", 01777, 0, true, FileRefusal::hard_links, EMLINK},
        {"the same in a world-writable folder", 0777, 0, true, FileRefusal::hard_links, EMLINK},
        {"nobody's file", 01777, nobody, false, FileRefusal::foreign_owner, EPERM},
        {"nobody's file in a group-writable folder", 0770, nobody, false, FileRefusal::foreign_owner, EPERM},
        {"root's own file", 01777, 0, false, FileRefusal::none, 0},
        {"a hard link in a folder only its owner may write", 0755, 0, true, FileRefusal::none, 0},
        {"nobody's file in a folder only its owner may write", 0755, nobody, false, FileRefusal::none, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string data = folder("data" + std::to_string(n++), c.mode);
        std::string target = data + "/ZELK.DAT";
        // n has already been raised above, so data0 goes with OTHER1; the names still differ from
        // case to case.
        std::string other = dir.file("private/OTHER" + std::to_string(n));
        if (c.hard_linked) {
            write_file(other, "someone else's bytes");
            // Both names now lead to one file, so writing through ZELK.DAT would also change the
            // file in the private folder.
            ASSERT_EQ(::link(other.c_str(), target.c_str()), 0);
        } else {
            write_file(target, "someone else's bytes");
        }
        ASSERT_EQ(::lchown(target.c_str(), c.owner, c.owner), 0);

        // The forecast runs before the real open, while the file still has its old contents.
        WriteCheck foreseen = check_open_for_writing(HostPath(target), true);
        EXPECT_EQ(foreseen.error, c.error);
        EXPECT_EQ(foreseen.refusal, c.refusal);
        EXPECT_NE(foreseen.refusal, FileRefusal::foreign_link);

        WriteRequest emptied;
        emptied.create = true;
        // Truncation is requested because it shows the order of the steps: had the file been
        // emptied on opening and checked afterwards, the old bytes would be gone despite the
        // refusal.
        emptied.truncate = true;
        BoardFile opened = open_for_writing(HostPath(target), emptied);
        EXPECT_EQ(opened.refusal, c.refusal);
        if (c.refusal == FileRefusal::none) {
            ASSERT_TRUE(opened.ok());
            // Closes the descriptor before the file is read back by name.
            opened.fd.reset();
            EXPECT_EQ(read_file(target), "");
        } else {
            EXPECT_FALSE(opened.ok());
            EXPECT_EQ(opened.error, c.error);
            EXPECT_NE(std::string(file_refusal_text(opened.refusal)), "");
            // Not even truncated.
            EXPECT_EQ(read_file(target), "someone else's bytes");
            // A plain request, with neither create nor truncate set, is refused for the same
            // reason.
            BoardFile again = open_for_writing(HostPath(target), WriteRequest{});
            EXPECT_FALSE(again.ok());
            EXPECT_EQ(again.error, c.error);
        }
    }
}

// A new file made by the writer itself is its own, with one name.
TEST_F(BoardFileRules, ANewFileInASharedFolderIsWritten)
{
    // The folder belongs to nobody while the new file belongs to root, so folder owner and file
    // owner differ and writing must still be allowed.
    std::string data = folder("data", 01777, nobody);
    WriteRequest made;
    made.create = true;
    // With exclusive set the open succeeds only if the name is not in use, so the file is certain
    // to be the writer's own.
    made.exclusive = true;
    BoardFile opened = open_for_writing(HostPath(data + "/ZELK.DAY"), made);
    ASSERT_TRUE(opened.ok()) << std::strerror(opened.error);
    EXPECT_EQ(opened.refusal, FileRefusal::none);
    opened.fd.reset();
    // The second open finds an existing file and has to pass the owner and link count rules that
    // the first one had no old file to apply to.
    EXPECT_TRUE(open_for_writing(HostPath(data + "/ZELK.DAY"), WriteRequest{}).ok());
}

}  // namespace
}  // namespace zelk
