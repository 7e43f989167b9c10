// A data folder that other users may write (1777 like /tmp, or 0777), the
// runs as root, and nobody (uid 65534) planting files before a call: a link
// as ZELK.OLD or ZELK.DAT to a file only root may read, a ZELK.OLD of its
// own, a hard link of a root-owned file as ZELK.DAY or ZELK.DAT. The runs
// read nothing of another user's, write nothing of root's in place, and
// after the plant is gone the next run lists every caller once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/reliability_day.h"

namespace zelk::test {
namespace {

const std::int64_t dec21 = midnight_of(2026, 12, 21);
const std::int64_t dec22 = midnight_of(2026, 12, 22);
const std::string secret_name = "SECRET OF ROOT";

struct SharedDataFolder {
    DayBoard day;
    TempDir vault;  // 0700, root's: nobody cannot even look in
    std::string secret = vault.file("SECRET");
    std::string secret_bytes;
    std::string log;
    std::vector<ListedCaller> listed;

    explicit SharedDataFolder(mode_t mode, std::int64_t last_day = dec21)
    {
        EXPECT_EQ(::chmod(day.board.root().c_str(), mode), 0);
        // Shaped as a caller log, so that a run that took it as one would
        // publish it.
        secret_bytes = caller_record(secret_name, "ROOT ONLY", 7, 1);
        write_file(secret, secret_bytes);
        ::chmod(secret.c_str(), 0600);
        day.install(last_day);
        day.board.write("ZELK.DAY", stamp_text(last_day) + "\r\n");
    }
    void yesterdays_log()
    {
        log = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 2);
        listed = {day.listed("ANN ALPHA", 1), day.listed("BOB BRAVO", 2)};
        day.board.write("ZELK.DAT", log);
    }
    // What a run could publish: the bulletins and --list.
    std::string published()
    {
        std::string all = day.yesterday();
        if (day.board.exists("TODAY.ASC"))
            all += day.board.read("TODAY.ASC");
        all += run_on_board(day.board, {}, {"--list"}, {}).out;
        return all;
    }
    // Root's secret is in nothing a run could publish, and is as it was.
    void expect_secret_kept()
    {
        EXPECT_EQ(published().find(secret_name), std::string::npos);
        EXPECT_EQ(read_file(secret), secret_bytes);
    }
};

struct FolderKind {
    const char* label;
    mode_t mode;
} const folder_kinds[] = {{"1777 (sticky)", 01777}, {"0777", 0777}};

void plant_link(const std::string& target, const std::string& link)
{
    ASSERT_TRUE(as_user(Identity{}, [&] { return ::symlink(target.c_str(), link.c_str()) == 0; })) << link;
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, nobody_uid);
}

// nobody makes ZELK.OLD a link to root's secret before the first call of a
// day: root's turn does not follow it; the real log is yesterday's list.
TEST(HostileSharedFolder, ALinkPlantedAsTheSetAsideLogIsNotFollowed)
{
    if (auto why = needs_root())
        GTEST_SKIP() << *why;
    for (const FolderKind& kind : folder_kinds) {
        SCOPED_TRACE(kind.label);
        SharedDataFolder f(kind.mode);
        f.yesterdays_log();
        plant_link(f.secret, f.day.board.file("ZELK.OLD"));
        RunResult r = f.day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        expect_told(r);
        bool cat_counted = r.exit_code == 0;
        std::string cat = f.day.record("CAT CHARLIE", 1);
        f.expect_secret_kept();

        ::unlink(f.day.board.file("ZELK.OLD").c_str());  // the sysop removes the plant
        RunResult normal = f.day.call("DAN DELTA", "2026-12-22 09:00:00");
        EXPECT_EQ(normal.exit_code, 0) << normal.err;
        EXPECT_EQ(f.day.yesterday(), yesterday_ascii7(f.listed));
        EXPECT_EQ(f.day.log(), (cat_counted ? cat : std::string()) + f.day.record("DAN DELTA", 1));
        f.expect_secret_kept();
    }
}

// nobody makes ZELK.DAT a link to root's secret while no log exists yet: no
// bulletin and no --list shows the secret, a call does not write into it.
TEST(HostileSharedFolder, ALinkPlantedAsTheLogIsNotFollowed)
{
    if (auto why = needs_root())
        GTEST_SKIP() << *why;
    for (const FolderKind& kind : folder_kinds) {
        SCOPED_TRACE(kind.label);
        SharedDataFolder f(kind.mode, dec22);
        f.day.board.write("ZELK.DAY", day_line(dec22));
        plant_link(f.secret, f.day.board.file("ZELK.DAT"));

        f.day.board.caller("NOT", "KNOWN");  // not a user: not counted, today's bulletin written
        RunResult unknown = f.day.run("2026-12-22 08:00:00");
        EXPECT_EQ(f.published().find(secret_name), std::string::npos);
        RunResult known = f.day.call("ANN ALPHA", "2026-12-22 08:10:00");
        expect_told(known);
        bool ann_counted = known.exit_code == 0;
        std::string ann = f.day.record("ANN ALPHA", 1);
        f.expect_secret_kept();

        if (!ann_counted)
            ::unlink(f.day.board.file("ZELK.DAT").c_str());
        struct stat st;
        if (::lstat(f.day.board.file("ZELK.DAT").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(f.day.board.file("ZELK.DAT").c_str());
        RunResult normal = f.day.call("BOB BRAVO", "2026-12-22 09:00:00");
        EXPECT_EQ(normal.exit_code, 0) << normal.err;
        EXPECT_EQ(f.day.log(), (ann_counted ? ann : std::string()) + f.day.record("BOB BRAVO", 1));
        EXPECT_EQ(read_file(f.secret), f.secret_bytes);
        static_cast<void>(unknown);
    }
}

// A plain ZELK.OLD that nobody made (naming a caller "MALLORY WAS HERE") is
// not taken for the set-aside log of a killed turn: standard error says so,
// the real log's callers are yesterday's, MALLORY is in no list.
TEST(HostileSharedFolder, ASetAsideLogPlantedByAnotherUserIsNotTakenAsALog)
{
    if (auto why = needs_root())
        GTEST_SKIP() << *why;
    for (const FolderKind& kind : folder_kinds) {
        SCOPED_TRACE(kind.label);
        SharedDataFolder f(kind.mode);
        f.yesterdays_log();
        std::string planted = f.day.board.file("ZELK.OLD");
        std::string mallory = caller_record("MALLORY WAS HERE", "Nowhere", 1, 1);
        ASSERT_TRUE(as_user(Identity{}, [&] {
            write_file(planted, mallory);
            return true;
        }));
        RunResult r = f.day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        expect_told(r);
        EXPECT_EQ(f.day.yesterday(), yesterday_ascii7(f.listed));
        std::string cat = f.day.record("CAT CHARLIE", 1);
        EXPECT_EQ(f.day.log(), cat);
        EXPECT_EQ(f.published().find("MALLORY"), std::string::npos);

        RunResult next_day = f.day.call("DAN DELTA", "2026-12-23 08:00:00");
        EXPECT_EQ(next_day.exit_code, 0) << next_day.err;
        EXPECT_EQ(f.day.yesterday(), yesterday_ascii7({f.day.listed("CAT CHARLIE", 1)}));
        EXPECT_EQ(f.day.log(), f.day.record("DAN DELTA", 1));
        EXPECT_EQ(f.published().find("MALLORY"), std::string::npos);
    }
}

// A root-owned file outside the folder, hard-linked into it as ZELK.DAY or
// ZELK.DAT (fs.protected_hardlinks=0 lets anybody make such a link): the
// runs never write it in place, its bytes stay as they were.
TEST(HostileSharedFolder, AHardLinkOfARootFileIsNeverWrittenInPlace)
{
    if (auto why = needs_root())
        GTEST_SKIP() << *why;
    struct Case {
        const char* name;
        bool turn;  // the call is the first of a new day
    } cases[] = {{"ZELK.DAY", true}, {"ZELK.DAY", false}, {"ZELK.DAT", false}, {"ZELK.DAT", true}};
    for (const FolderKind& kind : folder_kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.label) + ", " + c.name + (c.turn ? ", a new day" : ", the same day"));
            SharedDataFolder f(kind.mode, c.turn ? dec21 : dec22);
            std::string precious = f.vault.file("PRECIOUS");
            std::string bytes = std::string(c.name) == "ZELK.DAY"
                                    ? stamp_text(c.turn ? dec21 : dec22) + "\r\n"
                                    : f.day.record("ANN ALPHA", 1) + f.day.record("BOB BRAVO", 1);
            write_file(precious, bytes);
            ::chmod(precious.c_str(), 0644);
            std::filesystem::remove(f.day.board.file(c.name));
            ASSERT_EQ(::link(precious.c_str(), f.day.board.file(c.name).c_str()), 0);

            RunResult r = f.day.call("CAT CHARLIE", "2026-12-22 08:00:00");
            EXPECT_FALSE(r.exit_code == 0 && r.err.empty() && read_file(precious) != bytes);
            EXPECT_EQ(read_file(precious), bytes);

            ::unlink(f.day.board.file(c.name).c_str());
            RunResult normal = f.day.call("DAN DELTA", "2026-12-22 09:00:00");
            EXPECT_EQ(normal.exit_code, 0) << normal.err;
            EXPECT_EQ(read_file(precious), bytes);
        }
    }
}

}  // namespace
}  // namespace zelk::test
