// Every file operation of a run made to fail in turn, as trusted databases
// are tried: a counted call, the first call of a new day (yesterday's
// bulletins from the log) and a configuration save with keys piped in. The
// preloaded fault shim (support/fault_shim.h) counts the board's operations
// of a clean run; then the n-th operation of each kind fails with EIO,
// ENOSPC and EPERM, on a fresh board each time, and a normal call follows.
//
// What must hold after each pair of runs:
// - every counted caller (a run that ended with 0) is in exactly one day's
//   list: today's log ZELK.DAT or, after a turn, yesterday's bulletin;
//   no caller is in the lists twice, nor counted twice;
// - yesterday's bulletin, once the day has turned, is that day's final log;
// - a run that met a fault ends with 0 and nothing on standard error only
//   when the fault changed nothing it left behind (the board as a clean run
//   leaves it);
// - no temporary .ZELK*.TMP is left (after a failed delete of one, the
//   next run's);
// - the program file is always whole: the old one or the new one;
// - a read that fails is never taken for the end of a file: the run ends
//   with a code other than 0 and a line on standard error that names the
//   file and the system's reason (also for `zelk --check`, an error item,
//   and `zelk --list`).
//
// The shim's `read` kind takes in every read the program makes of a file:
// read and pread (and their checked forms), which is what the program's
// file layer calls; it reads no file through the C library's streams.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "e2e/reliability_nodes.h"
#include "support/dos_text.h"
#include "support/fault_shim.h"
#include "support/repeat.h"

namespace zelk::test {
namespace {

const char* const board_files[] = {"ZELK.DAT", "Z261220.OLD", "ZELK.DAY", "TODAY.ASC", "YESTER.ASC", "zelk"};

const std::string today = "2026-12-21 10:00:00";
const std::string yesterday_bulletin_before = "the day before's bulletin, as its last run left it\r\n";

// A 7-bit table row of the ASCII bulletin, as far as the name goes.
std::string row_start(const std::string& name) { return "  | " + name + rep(" ", 28 - static_cast<int>(name.size())) + "|"; }

std::string last_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The words the program gives for `error` (the GNU C library's).
std::string reason_of(const std::string& error)
{
    static const std::map<std::string, int> values{{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EPERM", EPERM}};
    return std::strerror(values.at(error));
}

// Whether `text` says that the read the shim made fail has failed: the
// file it was made on, by name, and the reason.
bool tells_failed_read(const std::string& text, const FaultReport::Injected& fault)
{
    return text.find(last_name(fault.path)) != std::string::npos &&
           text.find(reason_of(fault.error)) != std::string::npos;
}

// Whether a read of `path` that fails must stop the run: the files a call
// cannot be counted without, the board's day, and the program file where
// its settings are loaded (a run of the same day reads it for nothing
// else). A kept day that cannot be read leaves yesterday's bulletins to the
// next run, and the day saved into the program file is read again under
// the save's lock.
bool a_failed_read_stops_the_run(bool new_day, const std::string& path)
{
    std::string name = last_name(path);
    if (name == "zelk")
        return !new_day;
    return name == "GT.CNF" || name == "GTUSER.BBS" || name == "USER.CTL" || name == "_USER.CTL" ||
           name == "ZELK.DAT" || name == "ZELK.DAY";
}

int times_listed(const std::string& bulletin, const std::string& name)
{
    int n = 0;
    std::string row = row_start(name);
    for (std::size_t at = bulletin.find(row); at != std::string::npos; at = bulletin.find(row, at + 1))
        ++n;
    return n;
}

// Yesterday's bulletin of a day with ANN ALPHA (1 call) and CAROL CHARLIE
// (2 calls), 7-bit, with the totals box, written out by hand.
std::string yesterday_of_ann_and_carol()
{
    std::string m(21, ' ');  // "Yesterdays Callers At Unknown BBS": L = 33
    std::string t(26, ' ');  // "Total Calls Yesterday 3": L = 23
    return dos("\n" +
               m + "+-" + rep("-", 33) + "-+\n" +
               m + "| Yesterdays Callers At Unknown BBS |\n" +
               m + "+-" + rep("-", 33) + "-+\n\n" +
               "  +" + rep("-", 73) + "+\n"
               "  |      Callers Log-in                   Calling                Times On   |\n"
               "  |           Name                         From                Today  Total |\n"
               "  |" + rep("-", 73) + "|\n"
               "  | ANN ALPHA" + rep(" ", 19) + "| Alpha Town" + rep(" ", 18) + "|    1 |   10 |\n"
               "  | CAROL CHARLIE" + rep(" ", 15) + "| Charlie City" + rep(" ", 16) + "|    2 |   30 |\n"
               "  +" + rep("-", 73) + "+\n" +
               t + "+-" + rep("-", 23) + "-+\n" +
               t + "| Total Calls Yesterday 3 |\n" +
               t + "+-" + rep("-", 23) + "-+\n\n");
}

struct Scenario {
    const char* label;
    bool new_day;   // the board's last day is yesterday
    bool config;    // the run under faults is `zelk CONFIG` with keys piped in
};

class FaultPass : public ::testing::TestWithParam<const char*> {
protected:
    std::string binary = read_file(ZELK_BINARY);

    static ConfigRecord record(const Board& board, std::int32_t day)
    {
        ConfigRecord r = default_config();
        r.last_run_day = day;
        r.ascii_bits = '7';
        std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", board.file("TODAY.ASC").c_str());
        std::snprintf(r.yesterday_ascii_path, sizeof r.yesterday_ascii_path, "%s", board.file("YESTER.ASC").c_str());
        return r;
    }

    // The board before the run under faults: yesterday's callers in the log
    // for a new day, today's first caller in it otherwise.
    std::unique_ptr<Board> board_for(const Scenario& s, ConfigRecord& installed)
    {
        auto board = std::make_unique<Board>();
        board->gt_cnf("\r\n");
        board->users('1', {{"ANN ALPHA", "Alpha Town", 10, 'A'},
                           {"BOB BRAVO", "Bravo Bay", 20, 'A'},
                           {"CAROL CHARLIE", "Charlie City", 30, 'A'},
                           {"DAVE DELTA", "Delta Dale", 40, 'A'}});
        board->caller("BOB", "BRAVO");
        std::int32_t day = s.new_day ? utc_midnight(2026, 12, 20) : utc_midnight(2026, 12, 21);
        installed = record(*board, day);
        board->install(installed);
        if (s.new_day)
            board->write("ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1) +
                                         caller_record("CAROL CHARLIE", "Charlie City", 30, 2));
        else
            board->write("ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1));
        board->write("YESTER.ASC", yesterday_bulletin_before);
        return board;
    }

    static RunResult act(const Scenario& s, const Board& board, RunEnvironment env)
    {
        env["ZELK_NOW"] = today;
        env["TZ"] = "UTC";
        if (s.config)
            return board.run({"CONFIG"}, env, std::string("1") + "Night Owl\r" + "S");
        return board.run({}, env);
    }

    static std::map<std::string, std::string> snapshot(const Board& board)
    {
        std::map<std::string, std::string> files;
        for (const char* name : board_files)
            if (board.exists(name))
                files[name] = board.read(name);
        return files;
    }

    static std::vector<std::string> temporaries(const Board& board)
    {
        std::vector<std::string> left;
        for (const std::string& name : names_in(board.root()))
            if (name.rfind(".ZELK", 0) == 0 && name.size() == 17 && name.compare(13, 4, ".TMP") == 0)
                left.push_back(name);
        return left;
    }

    // The program file: the built program and a tail whose record is the
    // installed one, or the installed one with what the run may change.
    void program_whole(const Board& board, const ConfigRecord& installed, const Scenario& s)
    {
        std::string program = board.read("zelk");
        ASSERT_EQ(program.size(), binary.size() + 275) << "the program file is cut or grown";
        EXPECT_EQ(program.compare(0, binary.size(), binary), 0) << "the program itself changed";
        std::set<std::string> tails{config_tail(installed)};
        ConfigRecord turned = installed;
        turned.last_run_day = utc_midnight(2026, 12, 21);
        tails.insert(config_tail(turned));
        if (s.config) {
            ConfigRecord named = installed;
            std::memcpy(named.bbs_name, "Night Owl", 10);  // the rest of "Unknown BBS" stays after the NUL
            tails.insert(config_tail(named));
        }
        EXPECT_EQ(tails.count(program.substr(binary.size())), 1u) << "the stored record is neither old nor new";
    }

    // Each error is a test of its own: a sanitized build takes minutes for
    // the many reads and writes of a configuration save.
    void pass(const Scenario& s)
    {
        const char* error = GetParam();
        // A clean run: what the board looks like when nothing fails, and how
        // many operations of each kind it makes.
        ConfigRecord installed;
        std::unique_ptr<Board> clean = board_for(s, installed);
        FaultShim counter(clean->root());
        RunResult first = act(s, *clean, counter.counting());
        ASSERT_EQ(first.exit_code, 0) << first.err;
        ASSERT_EQ(first.err, "");
        std::map<std::string, std::string> clean_state = snapshot(*clean);
        clean_state.erase("zelk");
        const std::map<std::string, unsigned long> counts = counter.report().counts;
        ASSERT_FALSE(counts.empty());

        int runs = 0;
        for (const auto& [kind, count] : counts) {
            for (unsigned long n = 1; n <= count; ++n) {
                {
                    std::ostringstream label;
                    label << s.label << ": " << kind << " " << n << " of " << count << " fails with " << error;
                    SCOPED_TRACE(label.str());
                    check_one(s, clean_state, kind, n, error);
                    ++runs;
                    // Enough to tell the fault; the rest would repeat it.
                    if (failures_reported_ > 30) {
                        ADD_FAILURE() << "stopped after " << runs << " runs under faults";
                        return;
                    }
                }
            }
        }
        std::printf("%s: %d runs under faults\n", s.label, runs);
    }

    void check_one(const Scenario& s, const std::map<std::string, std::string>& clean_state, const std::string& kind,
                   unsigned long n, const char* error)
    {
        ConfigRecord installed;
        std::unique_ptr<Board> board = board_for(s, installed);
        FaultShim shim(board->root());
        RunResult faulted = act(s, *board, shim.failing(kind, n, error));
        FaultReport report = shim.report();
        bool met_fault = !report.injected.empty();
        // 0 is also the code of a caller not found in the user file, which
        // says so on standard error.
        bool counted = !s.config && faulted.exit_code == 0 && faulted.err.find("no call is logged") == std::string::npos;

        // A fault the run met and kept quiet about must have changed nothing:
        // the board as a clean run leaves it (the program file holds this
        // board's paths, so it is compared with its own clean form).
        std::map<std::string, std::string> after = snapshot(*board);
        std::map<std::string, std::string> comparable = after;
        comparable.erase("zelk");
        bool same_as_clean = comparable == clean_state && after["zelk"] == clean_program(s, installed);
        if (met_fault && faulted.exit_code == 0 && faulted.err.empty() && !same_as_clean) {
            std::string changed;
            for (const char* name : board_files)
                if (after[name] != (std::string(name) == "zelk" ? clean_program(s, installed) : clean_state.count(name) ? clean_state.at(name) : ""))
                    changed += std::string(" ") + name;
            ADD_FAILURE() << "ended with 0 in silence, the board not as a clean run leaves it: the fault met "
                          << report.injected[0].path << ", changed:" << changed << "; the calls:\n"
                          << shim.trace();
            ++failures_reported_;
        }
        if (kind == "read" && met_fault && !s.config && a_failed_read_stops_the_run(s.new_day, report.injected[0].path) &&
            (faulted.exit_code == 0 || !tells_failed_read(faulted.err, report.injected[0]))) {
            ADD_FAILURE() << "a failed read of " << report.injected[0].path << " was not told as one: exit "
                          << faulted.exit_code << ", stderr: " << faulted.err << "the calls:\n" << shim.trace();
            ++failures_reported_;
        }
        std::vector<std::string> left = temporaries(*board);
        if (!left.empty() && kind != "unlink") {
            ADD_FAILURE() << "a temporary is left: " << left[0] << "; stderr: " << faulted.err;
            ++failures_reported_;
        }
        program_whole(*board, installed, s);

        // The fault is gone: a normal call of another caller.
        board->caller("DAVE", "DELTA");
        RunResult next = board->run({}, {{"ZELK_NOW", today}, {"TZ", "UTC"}});
        if (next.exit_code != 0) {
            ADD_FAILURE() << "the next call ended with " << next.exit_code << ": " << next.err
                          << " (the run under the fault: " << faulted.exit_code << ", " << faulted.err << ")";
            ++failures_reported_;
        }
        if (!temporaries(*board).empty()) {
            ADD_FAILURE() << "a temporary is left after the next call";
            ++failures_reported_;
        }
        program_whole(*board, installed, s);

        // Every counted caller in exactly one day's list, none twice.
        std::vector<LoggedCaller> log = parse_log(board->exists("ZELK.DAT") ? board->read("ZELK.DAT") : "");
        std::string yesterday = board->read("YESTER.ASC");
        std::map<std::string, int> in_log;
        for (const LoggedCaller& c : log) {
            ++in_log[c.name];
            if (c.calls_today != (c.name == "CAROL CHARLIE" ? 2 : 1)) {
                ADD_FAILURE() << c.name << " counted " << c.calls_today << " times";
                ++failures_reported_;
            }
        }
        struct Expected {
            std::string name;
            bool counted;
            bool todays;
        };
        std::vector<Expected> callers = {{"ANN ALPHA", true, !s.new_day},
                                         {"CAROL CHARLIE", s.new_day, false},
                                         {"BOB BRAVO", counted, true},
                                         {"DAVE DELTA", next.exit_code == 0, true}};
        for (const Expected& c : callers) {
            int places = in_log[c.name] + times_listed(yesterday, c.name);
            if (places > 1 || (c.counted && places != 1)) {
                ADD_FAILURE() << c.name << " is in " << places << " lists (the run under the fault: "
                              << faulted.exit_code << ", " << faulted.err << ")";
                ++failures_reported_;
            }
            if (c.todays && times_listed(yesterday, c.name) != 0) {
                ADD_FAILURE() << "today's caller " << c.name << " is listed as yesterday's";
                ++failures_reported_;
            }
        }
        // The day before's log kept whole under its day, once the day turned.
        if (s.new_day && board->read("Z261220.OLD") != caller_record("ANN ALPHA", "Alpha Town", 10, 1) +
                                                           caller_record("CAROL CHARLIE", "Charlie City", 30, 2)) {
            ADD_FAILURE() << "the day before is not kept whole (the run under the fault: " << faulted.exit_code
                          << ", " << faulted.err << ")";
            ++failures_reported_;
        }
        // Yesterday's bulletin: the day before's, or the log of yesterday.
        std::string expected_yesterday = s.new_day ? yesterday_of_ann_and_carol() : yesterday_bulletin_before;
        if (yesterday != expected_yesterday) {
            ADD_FAILURE() << "yesterday's bulletin is not that day's final log:\n"
                          << yesterday << "(the run under the fault: " << faulted.exit_code << ", " << faulted.err
                          << ")";
            ++failures_reported_;
        }
    }

    // The program file a clean run of this scenario leaves on this board.
    std::string clean_program(const Scenario& s, const ConfigRecord& installed) const
    {
        ConfigRecord r = installed;
        if (s.new_day)
            r.last_run_day = utc_midnight(2026, 12, 21);
        if (s.config)
            std::memcpy(r.bbs_name, "Night Owl", 10);
        return binary + config_tail(r);
    }

    int failures_reported_ = 0;
};

TEST_P(FaultPass, ACountedCall) { pass({"a counted call", false, false}); }

// Fails while the change of day goes on past a step that failed (a
// yesterday's bulletin that could not be written, a rename or delete whose
// failure is not checked): yesterday's callers are then in no list.
TEST_P(FaultPass, TheFirstCallOfANewDayAwaitsTheCheckedTurn) { pass({"the first call of a new day", true, false}); }

TEST_P(FaultPass, AConfigurationSave) { pass({"a configuration save", false, true}); }

// `zelk --check` and `zelk --list` with each of their reads failing in
// turn, each followed by a normal call: the failure is told, the mode ends
// with 1, and the call after it is counted as usual.
class EveryReadFails : public ::testing::Test {
protected:
    static std::unique_ptr<Board> board()
    {
        auto b = std::make_unique<Board>();
        b->gt_cnf("\r\n");
        b->users('1', {{"ANN ALPHA", "Alpha Town", 10, 'A'}, {"BOB BRAVO", "Bravo Bay", 20, 'A'}});
        b->caller("BOB", "BRAVO");
        ConfigRecord r = default_config();
        r.last_run_day = utc_midnight(2026, 12, 21);
        r.ascii_bits = '7';
        std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", b->file("TODAY.ASC").c_str());
        b->install(r);
        b->write("ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1));
        return b;
    }

    static RunEnvironment at_today(RunEnvironment env)
    {
        env["ZELK_NOW"] = today;
        env["TZ"] = "UTC";
        return env;
    }

    // `told`: where the mode says what failed (its standard output for
    // --check, standard error for --list).
    void pass(const std::vector<std::string>& args, bool told_on_output)
    {
        std::unique_ptr<Board> clean = board();
        FaultShim counter(clean->root());
        RunResult first = clean->run(args, at_today(counter.counting()));
        ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
        const unsigned long reads = counter.report().counts["read"];
        ASSERT_GT(reads, 0u);
        for (unsigned long n = 1; n <= reads; ++n) {
            SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails with EIO");
            std::unique_ptr<Board> b = board();
            FaultShim shim(b->root());
            RunResult faulted = b->run(args, at_today(shim.failing("read", n, "EIO")));
            FaultReport report = shim.report();
            ASSERT_EQ(report.injected.size(), 1u) << shim.trace();
            const FaultReport::Injected& fault = report.injected[0];
            EXPECT_EQ(faulted.exit_code, 1) << faulted.out << faulted.err << "the calls:\n" << shim.trace();
            if (told_on_output) {
                bool told = false;
                std::istringstream lines(faulted.out);
                for (std::string line; std::getline(lines, line);)
                    told = told || (line.rfind("{\"level\":\"error\"", 0) == 0 && tells_failed_read(line, fault));
                EXPECT_TRUE(told) << "no error item names " << fault.path << " and why:\n" << faulted.out;
            } else {
                EXPECT_TRUE(tells_failed_read(faulted.err, fault)) << fault.path << ": " << faulted.err;
            }

            RunResult next = b->run({}, at_today({}));
            EXPECT_EQ(next.exit_code, 0) << next.err;
            std::vector<LoggedCaller> log = parse_log(b->read("ZELK.DAT"));
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].name, "ANN ALPHA");
            EXPECT_EQ(log[1].name, "BOB BRAVO");
            EXPECT_EQ(log[1].calls_today, 1);
        }
        std::printf("%s: %lu runs under faults\n", args[0].c_str(), reads);
    }
};

TEST_F(EveryReadFails, TheBoardCheckHasAnErrorItemForIt) { pass({"--check", "--json"}, true); }

TEST_F(EveryReadFails, TheCallerListEndsWithOne) { pass({"--list"}, false); }

INSTANTIATE_TEST_SUITE_P(Errors, FaultPass, ::testing::Values("EIO", "ENOSPC", "EPERM"),
                         [](const ::testing::TestParamInfo<const char*>& error) { return std::string(error.param); });

}  // namespace
}  // namespace zelk::test
