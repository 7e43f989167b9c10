// The caller log as the built program meets it on a shared board: held by
// another node too long, or planted by another user in a folder others may
// write (a link to a root-only file, a hard link, a file of nobody's). Each
// is told in one line naming the reason, and nothing of the planted file is
// read into a bulletin or a list, or written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/reliability_nodes.h"

namespace zelk::test {
namespace {

// The owner given to the planted files. By number, so no account has to be looked up; the test
// that uses it runs as root, so this is another user.
constexpr uid_t nobody = 65534;

// The log lies in a subfolder of its own, so a test can open that folder to others without
// changing the mode of the board's root, where the bulletin is written.
struct LogRules : ::testing::Test {
    Board board;
    std::string log = board.file("data/ZELK.DAT");
    void SetUp() override
    {
        std::filesystem::create_directories(board.file("data"));
        board.gt_cnf("LR=" + board.file("data") + "/\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"EXCLUDED ONE", "Elsewhere", 7, 'X'}},
                    "data");
        ConfigRecord r = default_config();
        // The same day as ZELK_NOW in call(), so no run here is a change of day, which would
        // replace the log and hide what is tested.
        r.last_run_day = utc_midnight(2026, 12, 20);
        r.ascii_bits = '7';
        // EXCLUDED ONE has level X, so that call is not counted and the run needs the log only to
        // read it for the bulletins.
        std::strcpy(r.excluded_levels, "X");
        std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
        board.install(r);
        board.write("TODAY.TXT", "the last run's bulletin\r\n");
    }
    RunResult call(const std::string& first, const std::string& last)
    {
        board.caller(first, last);
        return board.run({}, {{"ZELK_NOW", "2026-12-20 10:00:00"}, {"TZ", "UTC"}, {"ZELK_LOCK_WAIT", "200"}});
    }
};

TEST_F(LogRules, ALogHeldTooLongIsToldWithTheWait)
{
    // The 200 is the ZELK_LOCK_WAIT that call() sets; the two must change together, since the
    // whole of stderr is compared.
    const std::string held = "zelk: cannot open the caller log: " + log + ": held by another run for more than 200 ms\n";
    board.write("data/ZELK.DAT", caller_record("ANN LEE", "Cork", 7, 1));
    OtherNode other(log, LockKind::exclusive);
    struct Case {
        // The first caller asks for the log to count into it, the second only to read it. An
        // exclusive hold shuts out both, with the same message.
        const char* first;
        const char* last;
    } cases[] = {{"JOHN", "SMITH"}, {"EXCLUDED", "ONE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        RunResult r = call(c.first, c.last);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, held);
        EXPECT_EQ(board.read("data/ZELK.DAT"), caller_record("ANN LEE", "Cork", 7, 1));
        EXPECT_EQ(board.read("TODAY.TXT"), "the last run's bulletin\r\n");
    }
}

TEST_F(LogRules, APlantedLogInAFolderOthersMayWriteIsNeitherReadNorWritten)
{
    // Only root may give files away. Root also reads past mode 0600, so file permissions alone
    // would not keep the run from the secret.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant files of another user";
    // A well-formed caller record, so that if the link were followed the name would turn up in the
    // bulletin or the list.
    const std::string secret_text = caller_record("THE SECRET", "root only", 1, 1);
    std::filesystem::create_directories(board.file("private"));
    ::chmod(board.file("private").c_str(), 0700);
    const std::string secret = board.file("private/SECRET");
    struct Case {
        const char* label;
        // With the sticky bit, Linux may itself refuse to follow another user's link
        // (protected_symlinks). Plain 0777 has no such help, so the refusal must come from the
        // program.
        mode_t folder_mode;
        std::function<void()> plant;
        std::string reason;
    } cases[] = {
        {"nobody's link to a root-only file, sticky folder", 01777,
         [&] {
             ASSERT_EQ(::symlink(secret.c_str(), log.c_str()), 0);
             // lchown changes the link itself; chown would follow it and give the secret to
             // nobody.
             ASSERT_EQ(::lchown(log.c_str(), nobody, nobody), 0);
         },
         "not following a link of another user in a folder others may write"},
        {"the same in a world-writable folder", 0777,
         [&] {
             ASSERT_EQ(::symlink(secret.c_str(), log.c_str()), 0);
             ASSERT_EQ(::lchown(log.c_str(), nobody, nobody), 0);
         },
         "not following a link of another user in a folder others may write"},
        {"a hard link to a root-only file", 01777, [&] { ASSERT_EQ(::link(secret.c_str(), log.c_str()), 0); },
         "not written in place: it has other hard links, in a folder others may write"},
        {"a log of nobody's", 0777,
         [&] {
             write_file(log, secret_text);
             ASSERT_EQ(::chown(log.c_str(), nobody, nobody), 0);
         },
         "not written in place: it belongs to another user, in a folder others may write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(log.c_str());
        write_file(secret, secret_text);
        ::chmod(secret.c_str(), 0600);
        // chmod, unlike a mode given at creation, is not cut down by the umask.
        ASSERT_EQ(::chmod(board.file("data").c_str(), c.folder_mode), 0);
        c.plant();

        RunResult counted = call("JOHN", "SMITH");
        EXPECT_EQ(counted.exit_code, 1);
        EXPECT_EQ(counted.err, "zelk: cannot open the caller log: " + log + ": " + c.reason + "\n");
        EXPECT_EQ(read_file(secret), secret_text);
        // True when the reason begins with "not following". The other two reasons concern writing
        // in place, so only the counting call is checked for them.
        bool is_link = c.reason.rfind("not following", 0) == 0;
        if (is_link) {
            // The bulletins and the list do not show what the link points to.
            RunResult excluded = call("EXCLUDED", "ONE");
            // An unreadable log counts as no data for the bulletins and the run succeeds, unlike a
            // log held too long, which ends it with 1.
            EXPECT_EQ(excluded.exit_code, 0) << excluded.err;
            EXPECT_EQ(excluded.err, "zelk: not reading the caller log: " + log + ": " + c.reason + "\n");
            EXPECT_EQ(board.read("TODAY.TXT").find("THE SECRET"), std::string::npos);
            // In the first case this also shows that the bulletin was written anew: the old text
            // lacks THE SECRET too.
            EXPECT_NE(board.read("TODAY.TXT").find("No Data Currently On File"), std::string::npos);
            // The list has nothing to show without the log, so here the same refusal is an error.
            RunResult list = board.run({"--list"});
            EXPECT_EQ(list.exit_code, 1);
            EXPECT_EQ(list.out, "");
            EXPECT_EQ(list.err, "zelk: cannot read the caller log: " + log + ": " + c.reason + "\n");
        }
        ::chmod(board.file("data").c_str(), 0755);
    }
}

}  // namespace
}  // namespace zelk::test
