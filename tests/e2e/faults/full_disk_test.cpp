// A full disk, for real: the board lies on a small tmpfs, filled to the last
// page (and, in some cases, to the last inode) before the program runs.
// The bulletins, the log and the configuration save each fail cleanly and
// lose nothing that was there before.
//
// Mounting needs root and a private mount namespace, made in a forked child
// so that the test process itself stays where it was; elsewhere the tests
// are skipped, saying why.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "config/config_storage.h"
#include "e2e/reliability_nodes.h"
#include "support/small_disk.h"

namespace zelk::test {
namespace {

std::size_t file_size(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// Takes every free page of the file system that holds `dir`, and with
// `inodes` every free inode as well.
void fill(const std::string& dir, bool inodes)
{
    int fd = ::open((dir + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string chunk(65536, 'f');
    for (std::size_t size = chunk.size(); size > 0; size /= 2)
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(fd);
    for (int i = 0; inodes && i < 100000; ++i) {
        int spare = ::open((dir + "/SPARE" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (spare < 0) {
            ASSERT_EQ(errno, ENOSPC);
            break;
        }
        ::close(spare);
    }
    // Full indeed: not one more page.
    int probe = ::open((dir + "/FILLER").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_LT(::write(probe, chunk.data(), 4096), 4096);
    ::close(probe);
}

// 62 records fill the first page of the log but for 4 bytes: the next
// record would need a page the disk does not have.
std::string full_page_log()
{
    std::string log = caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1);
    for (int i = 1; i < 62; ++i)
        log += caller_record("CALLER " + std::to_string(i), "Town " + std::to_string(i), 7, 1);
    return log;
}

struct Case {
    const char* label;
    bool inodes_full;
    std::function<void(Board&, ConfigRecord&)> prepare;  // before the disk fills
    std::function<void(Board&)> act_and_check;           // on the full disk
};

TEST(FullDisk, EachWriteFailsCleanlyAndLosesNothing)
{
    const std::string old_log = full_page_log();
    const std::string today_ascii = "today's ascii bulletin, as the last run left it\r\n";
    const std::string today_ansi = "today's ansi bulletin, as the last run left it\r\n";
    const std::string yesterday_ascii = "yesterday's ascii bulletin\r\n";
    auto call = [](Board& board, const std::string& when) {
        return board.run({}, {{"ZELK_NOW", when}, {"TZ", "UTC"}}).exit_code;
    };
    auto bulletins_kept = [&](Board& board) {
        EXPECT_EQ(board.read("TODAY.TXT"), today_ascii);
        EXPECT_EQ(board.read("TODAY.ANS"), today_ansi);
        EXPECT_EQ(board.read("YEST.TXT"), yesterday_ascii);
    };
    // The same call on a full disk, with or without an inode to spare.
    auto returning_caller = [](Board& board, ConfigRecord&) {
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'A'}});
        board.caller("JOHN", "SMITH");
    };
    auto record_rewritten_bulletins_kept = [&](Board& board) {
        EXPECT_EQ(call(board, "2026-12-20 10:00:00"), 0);
        EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 121, 2) + old_log.substr(66));
        bulletins_kept(board);
    };
    auto save_refused_program_kept = [](Board& board) {
        std::string program = board.read("zelk");
        ConfigRecord edited = board.stored_config();
        std::strcpy(edited.bbs_name, "Renamed");
        EXPECT_FALSE(save_config(edited, HostPath(board.program())).ok);
        EXPECT_EQ(board.read("zelk"), program);
    };
    Case cases[] = {
        {"a returning caller: the record is rewritten in place, the bulletins cannot be", false,
         returning_caller, record_rewritten_bulletins_kept},
        {"the same, with no inode left for a temporary bulletin", true,
         returning_caller, record_rewritten_bulletins_kept},
        {"a new caller: the record does not fit", false,
         [](Board& board, ConfigRecord&) {
             board.users('1', {{"NEW CALLER", "Far Away", 5, 'A'}});
             board.caller("NEW", "CALLER");
             // A board that has run before: nothing but the record to write.
             board.write("ZELK.DAY", board_day_file(utc_midnight(2026, 12, 20)));
         },
         [&](Board& board) {
             RunResult r = board.run({}, {{"ZELK_NOW", "2026-12-20 10:00:00"}, {"TZ", "UTC"}});
             EXPECT_EQ(r.exit_code, 1);
             // The system's reason, though the first write took the last 4 bytes.
             EXPECT_EQ(r.err, "zelk: cannot write the caller log: " + board.file("ZELK.DAT") + ": " +
                                  std::strerror(ENOSPC) + "\n");
             EXPECT_EQ(board.read("ZELK.DAT"), old_log);  // not even part of a record
             bulletins_kept(board);
         }},
        {"the change of day: the configuration cannot be saved", false,
         [](Board& board, ConfigRecord&) {
             board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'A'}});
             board.caller("JOHN", "SMITH");
         },
         [&](Board& board) {
             std::string program = board.read("zelk");
             // The board's day (ZELK.DAY) is written first, and the full disk
             // is met there: the log cannot be written, code 1.
             EXPECT_EQ(call(board, "2026-12-21 10:00:00"), 1);
             EXPECT_EQ(board.read("ZELK.DAT"), old_log);
             EXPECT_EQ(board.read("zelk"), program);
             bulletins_kept(board);
         }},
        {"the configuration save, with no inode left", true, [](Board&, ConfigRecord&) {}, save_refused_program_kept},
        {"the configuration save", false, [](Board&, ConfigRecord&) {}, save_refused_program_kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Board board;
        // Room for the program and the board's files, and no more.
        std::size_t bytes = file_size(ZELK_BINARY) + (256u << 10);
        std::optional<std::string> skipped = on_small_tmpfs(board.root(), bytes, [&] {
            ConfigRecord cfg = default_config();
            cfg.last_run_day = utc_midnight(2026, 12, 20);
            std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", (board.root() + "/TODAY.TXT").c_str());
            std::snprintf(cfg.today_ansi_path, sizeof cfg.today_ansi_path, "%s", (board.root() + "/TODAY.ANS").c_str());
            std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s",
                          (board.root() + "/YEST.TXT").c_str());
            cfg.ascii_bits = '7';
            board.gt_cnf("\r\n");
            board.write("ZELK.DAT", old_log);
            board.write("TODAY.TXT", today_ascii);
            board.write("TODAY.ANS", today_ansi);
            board.write("YEST.TXT", yesterday_ascii);
            c.prepare(board, cfg);
            board.install(cfg);
            fill(board.root(), c.inodes_full);
            c.act_and_check(board);
        });
        if (skipped)
            GTEST_SKIP() << *skipped;
    }
}

}  // namespace
}  // namespace zelk::test
