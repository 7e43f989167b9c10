// The nodes of one board as different users of one group, sharing the data
// folder through that group (mode 2770 or 3770, umask 002): the usual way to
// share a folder on Linux. Every node counts its calls in the one log, takes
// the locks, replaces the bulletins another node wrote and turns the day.
// Where users outside the group may write the folder, or where root runs,
// another user's links and files are still refused.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "e2e/reliability_nodes.h"
#include "support/child_setup.h"

namespace zelk::test {
namespace {

// Ids that no account of this machine has: the kernel needs no entry in
// /etc/passwd or /etc/group to run a process as them.
std::optional<gid_t> unused_group()
{
    for (gid_t gid = 64000; gid < 64100; ++gid)
        if (!::getgrgid(gid))
            return gid;
    return std::nullopt;
}

std::vector<uid_t> unused_users(std::size_t count)
{
    std::vector<uid_t> out;
    for (uid_t uid = 64000; uid < 64200 && out.size() < count; ++uid)
        if (!::getpwuid(uid))
            out.push_back(uid);
    return out;
}

const char* const day_one = "2026-12-20 10:00:00";
const char* const day_two = "2026-12-21 09:00:00";

struct GroupFolder : ::testing::Test {
    Board board;
    std::string data = board.file("data");
    gid_t group = 0;
    std::vector<uid_t> nodes;
    ConfigRecord settings = default_config();

    void SetUp() override
    {
        if (auto why = needs_root())
            GTEST_SKIP() << why.value();
        std::optional<gid_t> found = unused_group();
        nodes = unused_users(2);
        if (!found || nodes.size() < 2)
            GTEST_SKIP() << "no unused user and group ids between 64000 and 64200 for the nodes";
        group = *found;
        // The nodes reach the board's folder and read its files; only the
        // data folder is the group's to write.
        ASSERT_EQ(::chmod(board.root().c_str(), 0755), 0);
        std::filesystem::create_directories(data);
        board.gt_cnf("LR=" + data + "/\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"ANN LEE", "Cork", 7, 'A'}}, "data");
        ConfigRecord& r = settings;
        r.last_run_day = utc_midnight(2026, 12, 20);
        r.ascii_bits = '7';
        std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", (data + "/TODAY.TXT").c_str());
        std::snprintf(r.yesterday_ascii_path, sizeof r.yesterday_ascii_path, "%s", (data + "/YDAY.TXT").c_str());
        board.install(r);
        for (const char* name : {"GT.CNF", "GTUSER.BBS", "data/USER.CTL"})
            if (board.exists(name))
                ::chmod(board.file(name).c_str(), 0644);
    }

    void share(mode_t mode) const
    {
        // The program the nodes run lies in the board's folder, which the
        // group may write too, without the sticky bit (which would keep the
        // program file its last saver's): a turn keeps the day in it.
        for (const std::string& path : {board.root(), board.program()})
            ASSERT_EQ(::chown(path.c_str(), 0, group), 0);
        ASSERT_EQ(::chmod(board.root().c_str(), 02775), 0);
        ASSERT_EQ(::chmod(board.program().c_str(), 0775), 0);
        ASSERT_EQ(::chown(data.c_str(), 0, group), 0);
        ASSERT_EQ(::chmod(data.c_str(), mode), 0);
    }

    RunResult call_as(std::optional<uid_t> uid, const std::string& first, const std::string& last, const char* when)
    {
        board.caller(first, last);
        ::chmod(board.file("GTUSER.BBS").c_str(), 0644);
        ChildSetup setup;
        if (uid)
            setup.user = Identity{*uid, *uid, {group}};  // a primary group of its own, the board's beside it
        setup.umask = 002;
        return run_on_board(board, setup, {}, {{"ZELK_NOW", when}, {"TZ", "UTC"}, {"ZELK_LOCK_WAIT", "2000"}});
    }
    // A call the node counts as usual: code 0, nothing on standard error.
    void counted_as(uid_t uid, const std::string& first, const std::string& last, const char* when)
    {
        SCOPED_TRACE(first + " " + last + " at " + when);
        RunResult r = call_as(uid, first, last, when);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    void new_total(const std::string& name, std::uint32_t total)
    {
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", name == "JOHN SMITH" ? total : 120u, 'A'},
                          {"ANN LEE", "Cork", name == "ANN LEE" ? total : 7u, 'A'}},
                    "data");
        ::chmod(board.file("data/USER.CTL").c_str(), 0644);
    }
};

TEST_F(GroupFolder, NodesOfOneGroupCountEveryCallAndTurnTheDayOnce)
{
    struct Case {
        const char* label;
        mode_t mode;
    } cases[] = {{"set-group-id folder", 02770}, {"set-group-id and sticky folder", 03770}, {"plain group folder", 0770}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* name : {"ZELK.DAT", "ZELK.DAY", "Z261220.OLD", "TODAY.TXT", "YDAY.TXT"})
            ::unlink((data + "/" + name).c_str());
        board.install(settings);  // a board starting over, on day one
        new_total("", 0);
        share(c.mode);
        const uid_t a = nodes[0], b = nodes[1];

        // Day one: each node counts a call; the second replaces the first's bulletin.
        counted_as(a, "JOHN", "SMITH", day_one);
        counted_as(b, "ANN", "LEE", day_one);
        new_total("JOHN SMITH", 121);
        counted_as(b, "JOHN", "SMITH", day_one);
        std::vector<LoggedCaller> log = parse_log(board.read("data/ZELK.DAT"));
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].name, "JOHN SMITH");
        EXPECT_EQ(log[0].calls_today, 2);
        EXPECT_EQ(log[1].name, "ANN LEE");
        EXPECT_EQ(log[1].calls_today, 1);
        EXPECT_NE(board.read("data/TODAY.TXT").find("ANN LEE"), std::string::npos);

        // What one node made the others may use: the group's, group-writable.
        for (const char* name : {"ZELK.DAT", "ZELK.DAY", "TODAY.TXT"}) {
            struct stat st{};
            ASSERT_EQ(::stat((data + "/" + name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_gid, group) << name;
            EXPECT_EQ(st.st_mode & 0660, 0660u) << name;
        }

        // Day two: the node that did not make the log turns the day.
        new_total("ANN LEE", 8);
        counted_as(b, "ANN", "LEE", day_two);
        new_total("JOHN SMITH", 122);
        counted_as(a, "JOHN", "SMITH", day_two);

        std::string yesterday = board.read("data/YDAY.TXT");
        EXPECT_NE(yesterday.find("JOHN SMITH"), std::string::npos);
        EXPECT_NE(yesterday.find("ANN LEE"), std::string::npos);
        EXPECT_NE(yesterday.find("Total Calls Yesterday 3"), std::string::npos) << yesterday;
        log = parse_log(board.read("data/ZELK.DAT"));
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].name, "ANN LEE");
        EXPECT_EQ(log[0].calls_today, 1);
        EXPECT_EQ(log[1].name, "JOHN SMITH");
        EXPECT_EQ(log[1].calls_today, 1);
        EXPECT_EQ(board.read("data/ZELK.DAY"), board_day_file(utc_midnight(2026, 12, 21)));
        std::vector<LoggedCaller> kept = parse_log(board.read("data/Z261220.OLD"));
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].calls_today + kept[1].calls_today, 3);
    }
}

// A group member's link and a file of its own in the group's folder are the
// board's own to the other nodes, never to root; in a folder that users
// outside the group may write, they are refused to every node.
TEST_F(GroupFolder, LinksAndFilesOfAMemberAreRefusedToRootAndWhereStrangersMayWrite)
{
    const std::string log = data + "/ZELK.DAT";
    const std::string secret = board.file("SECRET");
    const std::string secret_text = caller_record("THE SECRET", "root only", 1, 1);
    const uid_t member = nodes[0], node = nodes[1];
    struct Case {
        const char* label;
        mode_t mode;
        bool as_root;  // else the other node runs
        bool link;     // a member's link to a root-only file, else the member's own log
        std::string reason;
    } cases[] = {
        {"a member's link, root runs", 02770, true, true,
         "not following a link of another user in a folder others may write"},
        {"a member's log, root runs", 03770, true, false,
         "not written in place: it belongs to another user, in a folder others may write"},
        {"a member's link, world-writable", 03777, false, true,
         "not following a link of another user in a folder others may write"},
        {"a member's log, world-writable", 02777, false, false,
         "not written in place: it belongs to another user, in a folder others may write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        share(c.mode);
        ::unlink(log.c_str());
        write_file(secret, secret_text);
        ::chmod(secret.c_str(), 0600);
        if (c.link) {
            ASSERT_EQ(::symlink(secret.c_str(), log.c_str()), 0);
            ASSERT_EQ(::lchown(log.c_str(), member, group), 0);
        } else {
            write_file(log, caller_record("ANN LEE", "Cork", 7, 1));
            ASSERT_EQ(::chown(log.c_str(), member, group), 0);
            ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
        }
        RunResult r = call_as(c.as_root ? std::nullopt : std::optional<uid_t>(node), "JOHN", "SMITH", day_one);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "zelk: cannot open the caller log: " + log + ": " + c.reason + "\n");
        EXPECT_EQ(read_file(secret), secret_text);
        if (!c.link) {
            EXPECT_EQ(board.read("data/ZELK.DAT"), caller_record("ANN LEE", "Cork", 7, 1));
        }
    }
    // A hard link in the group's folder is refused to the group's nodes too.
    share(02770);
    ::unlink(log.c_str());
    ASSERT_EQ(::chown(secret.c_str(), member, group), 0);
    ASSERT_EQ(::chmod(secret.c_str(), 0660), 0);
    ASSERT_EQ(::link(secret.c_str(), log.c_str()), 0);
    RunResult linked = call_as(node, "JOHN", "SMITH", day_one);
    EXPECT_EQ(linked.exit_code, 1);
    EXPECT_EQ(linked.err, "zelk: cannot open the caller log: " + log +
                              ": not written in place: it has other hard links, in a folder others may write\n");
    EXPECT_EQ(read_file(secret), secret_text);
}

}  // namespace
}  // namespace zelk::test
