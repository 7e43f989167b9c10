// A copy installed once, configured as root and run as the BBS's user, who
// cannot write it: the board's day lives in ZELK.DAY, so every call of three
// days is logged, each day turns once, and the copy is never touched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "reliability_day.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

TEST(ReadOnlyCopy, RunsAsTheBbsUserForDaysWithoutWritingTheProgram)
{
    if (auto why = needs_root())
        GTEST_SKIP() << *why;
    DayBoard day;
    day.install(midnight_of(2026, 12, 19));
    // The copy in a folder of root's, neither of them writable by the BBS.
    TempDir installed;
    ASSERT_EQ(::chmod(installed.path().c_str(), 0755), 0);
    const std::string program = installed.file("zelk");
    std::filesystem::copy_file(day.board.program(), program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string bytes = day.board.read("zelk");
    // The board's folder is the BBS's.
    ASSERT_EQ(::chown(day.board.root().c_str(), nobody_uid, nogroup_gid), 0);

    ChildSetup as_bbs;
    as_bbs.user = Identity{};
    auto call = [&](const std::string& name, const std::string& when) {
        day.next_call(name);
        return run_child(as_bbs, {program, {}, day.board.root(),
                                  {{"GTPATH", day.board.root()}, {"ZELK_NOW", when}, {"TZ", "UTC"}}});
    };
    const std::string keeps = "the program file keeps an older day of its own";

    RunResult first = call("ANN ALPHA", "2026-12-20 09:00:00");
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.err.find(keeps), std::string::npos) << first.err;  // a turn: said once
    EXPECT_EQ(day.yesterday(), yesterday_no_data_ascii7());
    RunResult again = call("BOB BRAVO", "2026-12-20 10:00:00");
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err, "");
    std::vector<ListedCaller> first_day = {day.listed("ANN ALPHA", 1), day.listed("BOB BRAVO", 1)};

    RunResult second = call("CAT CHARLIE", "2026-12-21 09:00:00");
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.err.find(keeps), std::string::npos) << second.err;
    EXPECT_EQ(day.yesterday(), yesterday_ascii7(first_day));
    EXPECT_EQ(call("ANN ALPHA", "2026-12-21 23:59:00").exit_code, 0);
    std::vector<ListedCaller> second_day = {day.listed("CAT CHARLIE", 1), day.listed("ANN ALPHA", 1)};

    RunResult third = call("BOB BRAVO", "2026-12-22 00:01:00");
    EXPECT_EQ(third.exit_code, 0) << third.err;
    EXPECT_EQ(day.yesterday(), yesterday_ascii7(second_day));
    EXPECT_EQ(day.log(), day.record("BOB BRAVO", 1));
    EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(midnight_of(2026, 12, 22)));
    EXPECT_FALSE(day.board.exists("ZELK.OLD"));

    EXPECT_EQ(read_file(program), bytes);
    std::vector<std::string> names;  // no temporary, no lock file
    for (const auto& entry : std::filesystem::directory_iterator(installed.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"zelk"});
}

}  // namespace
}  // namespace zelk::test
