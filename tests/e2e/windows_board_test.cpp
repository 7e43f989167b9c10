// The Windows build, run under wine, on the same boards as this build: a
// day of calls on several nodes at once and the change of day leave the
// same files byte for byte, and the reports read the same.
#include <gtest/gtest.h>

#include <thread>

#include "reliability_nodes.h"
#include "support/wine.h"

namespace zelk::test {
namespace {

ConfigRecord lan_config(const Board& lan)
{
    ConfigRecord r = default_config();
    r.last_run_day = utc_midnight(2026, 12, 20);
    std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", lan.file("TODAY.TXT").c_str());
    std::snprintf(r.today_ansi_path, sizeof r.today_ansi_path, "%s", lan.file("TODAY.ANS").c_str());
    std::snprintf(r.yesterday_ascii_path, sizeof r.yesterday_ascii_path, "%s", lan.file("YEST.TXT").c_str());
    std::snprintf(r.yesterday_ansi_path, sizeof r.yesterday_ansi_path, "%s", lan.file("YEST.ANS").c_str());
    return r;
}

// Calls at one time: node i takes the i-th caller, one after another or
// all at once. Calls at once go to callers the day's log already holds, so
// that whatever order the nodes take, the log comes out the same.
struct Round {
    std::string when;
    std::vector<std::string> callers;
    bool at_once;
};

const std::vector<Round> rounds = {
    {"2026-12-20 09:00:00", {"ANN ALPHA", "BOB BRAVO", "CAT CHARLIE", "DAN DELTA"}, false},
    {"2026-12-20 10:15:00", {"BOB BRAVO", "CAT CHARLIE", "DAN DELTA", "ANN ALPHA"}, true},
    {"2026-12-20 11:30:00", {"CAT CHARLIE", "DAN DELTA", "ANN ALPHA", "BOB BRAVO"}, true},
    {"2026-12-20 23:59:00", {"EVE ECHO"}, false},
    {"2026-12-21 08:00:00", {"BOB BRAVO"}, false},  // the first call of a new day
    {"2026-12-21 08:05:00", {"ANN ALPHA", "EVE ECHO"}, false},
    {"2026-12-21 09:45:00", {"EVE ECHO", "BOB BRAVO", "ANN ALPHA"}, true},
    {"2026-12-21 12:00:00", {"DAN DELTA"}, false},
};

// Plays the rounds on `lan`; the exit codes, in the rounds' order.
std::vector<int> play(Lan& lan)
{
    std::vector<int> codes;
    for (const Round& round : rounds) {
        std::vector<int> round_codes(round.callers.size(), -1);
        std::vector<pid_t> started;
        for (std::size_t node = 0; node < round.callers.size(); ++node) {
            lan.count_call(round.callers[node]);
            lan.caller(static_cast<int>(node), round.callers[node]);
            if (round.at_once)
                started.push_back(lan.start(static_cast<int>(node), round.when));
            else
                round_codes[node] = lan.run(static_cast<int>(node), round.when);
        }
        for (std::size_t node = 0; node < started.size(); ++node)
            round_codes[node] = Lan::wait(started[node]);
        codes.insert(codes.end(), round_codes.begin(), round_codes.end());
    }
    return codes;
}

// The board's files that the runs write, by name; the program's own file
// (each board has both builds' copies) by the day it stores, and every
// other name as being there.
std::map<std::string, std::string> outcome(const Lan& lan)
{
    std::map<std::string, std::string> files;
    for (const char* name : {"ZELK.DAT", "ZELK.DAY", "TODAY.TXT", "TODAY.ANS", "YEST.TXT", "YEST.ANS"})
        files[name] = lan.lan.exists(name) ? lan.lan.read(name) : "<none>";
    files["last run day"] = std::to_string(lan.lan.stored_config().last_run_day);
    for (const std::string& name : names_in(lan.lan.root()))
        if (name != "zelk" && name != "ZELK.EXE" && !files.count(name) && name != "USER.CTL")
            files[name] = "<left behind>";
    return files;
}

TEST(WindowsBuild, DayOfCallsOnSeveralNodesLeavesTheSameFiles)
{
    ZELK_WINDOWS_PROGRAM_OR_SKIP(program);
    const int nodes = 4;
    Lan here(nodes, default_config());
    here.lan.install(lan_config(here.lan));
    Lan windows(nodes, default_config());
    install_windows(windows.lan, lan_config(windows.lan), program);

    std::vector<int> here_codes = play(here);
    std::vector<int> windows_codes = play(windows);

    EXPECT_EQ(here_codes, std::vector<int>(here_codes.size(), 0));
    EXPECT_EQ(windows_codes, here_codes);
    std::map<std::string, std::string> expected = outcome(here);
    std::map<std::string, std::string> got = outcome(windows);
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got[name], bytes) << name << " differs from this build's";
    }
    for (const auto& [name, bytes] : got)
        EXPECT_TRUE(expected.count(name)) << name << " is left by the Windows build only";
    EXPECT_NE(expected["YEST.TXT"], "<none>");  // the day did turn
}

// The check's lines as one line each (a continuation starts with 24
// spaces), with the program's own path, which differs between the builds,
// as "<program>".
std::string check_lines(const std::string& text, const std::string& program)
{
    const std::string continuation = "\n" + std::string(24, ' ');
    std::string lines;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, continuation.size(), continuation) == 0) {
            lines += ' ';
            at += continuation.size();
        } else if (!program.empty() && text.compare(at, program.size(), program) == 0) {
            lines += "<program>";
            at += program.size();
        } else {
            lines += text[at++];
        }
    }
    return lines;
}

// The program file as the Windows build names it under wine: the Unix root
// is drive Z:.
std::string windows_name(const std::string& unix_path)
{
    std::string name = "Z:" + unix_path;
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

TEST(WindowsBuild, ReportsReadTheSameAsThisBuilds)
{
    ZELK_WINDOWS_PROGRAM_OR_SKIP(program);
    Lan here(1, default_config());
    Board& lan = here.lan;
    lan.install(lan_config(lan));
    here.count_call("ANN ALPHA");
    here.caller(0, "ANN ALPHA");
    ASSERT_EQ(here.run(0, "2026-12-20 09:00:00"), 0);
    // The same board, beside this build's program a Windows build's with
    // the same record.
    install_windows(lan, lan.stored_config(), program);

    const std::map<std::string, std::optional<std::string>> env = {
        {"GTPATH", here.node_file(0, "")}, {"ZELK_NOW", "2026-12-20 10:00:00"}, {"TZ", "UTC"}};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--list"}, {"--list", "--csv"}, {"--check"}, {"--nonsense"}}) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        start_with_this_build(lan);
        RunResult expected = lan.run(args, env);
        start_with_windows_build(lan);
        RunResult got = lan.run(args, env);
        EXPECT_EQ(got.exit_code, expected.exit_code);
        if (args.front() == "--check") {
            EXPECT_EQ(check_lines(got.out, windows_name(lan.file("ZELK.EXE"))),
                      check_lines(expected.out, lan.file("zelk")));
        } else if (args.front() == "--help") {
            // Drives are Windows' own there: no drive table to tell of.
            std::string without_drives = expected.out;
            std::size_t line = without_drives.find("  ZELK_DRIVE_X ");
            ASSERT_NE(line, std::string::npos);
            without_drives.erase(line, without_drives.find('\n', line) + 1 - line);
            EXPECT_EQ(got.out, without_drives);
        } else {
            EXPECT_EQ(got.out, expected.out);
        }
        EXPECT_EQ(got.err, expected.err);
    }
}

}  // namespace
}  // namespace zelk::test
