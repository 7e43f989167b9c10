// The Windows build, run under wine, on the same boards as this build: a
// day of calls on several nodes at once and the change of day leave the
// same files byte for byte, and the reports read the same.
#include <gtest/gtest.h>

#include <cctype>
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
    // The Windows build leaves its program file as it was installed: the
    // board's day is in ZELK.DAY, and no writer of the program file ever
    // needed the writers' lock beside it.
    expected["last run day"] = std::to_string(lan_config(windows.lan).last_run_day);
    expected.erase(".ZELK.LCK");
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

// This build's text with the paths under `folder` (in any case, as a host
// path or as the DOS form of GTPATH and LR=) written as the Windows build
// writes them, with '\\': the same folders, taken from the root of the
// current drive.
std::string with_windows_separators(std::string text, const std::string& folder)
{
    auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string sought = lower(folder);
    const std::string low = lower(text);
    for (std::size_t at = low.find(sought); at != std::string::npos; at = low.find(sought, at + 1))
        for (std::size_t i = at; i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '"'; ++i)
            if (text[i] == '/')
                text[i] = '\\';
    return text;
}

// The Windows build's output with its CR LF line ends made LF, each line
// checked to end in CR LF.
std::string with_lf_lines(const std::string& text, const std::string& what)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << what << ": a line ends in LF alone at byte " << i;
        }
        lines += text[i];
    }
    return lines;
}

// The temporary folders' common parent, which every board path begins with.
std::string temporary_parent(const std::string& folder)
{
    std::size_t cut = folder.find_last_of('/');
    return cut == std::string::npos || cut == 0 ? folder : folder.substr(0, cut + 1);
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
        std::string out = with_lf_lines(got.out, "standard output");
        std::string err = with_lf_lines(got.err, "standard error");
        if (args.front() == "--check") {
            // Every path as cmd takes it: a '/' there would be a switch.
            EXPECT_EQ(out.find('/'), std::string::npos) << out;
            // The data folder's file system comes from the mount table,
            // which Windows has none of: that line is this build's alone.
            std::string linux_lines = check_lines(expected.out, lan.file("zelk"));
            std::size_t line = linux_lines.find("ok      data folder ");
            ASSERT_NE(line, std::string::npos) << linux_lines;
            linux_lines.erase(line, linux_lines.find('\n', line) + 1 - line);
            EXPECT_EQ(check_lines(out, windows_name(lan.file("ZELK.EXE"))),
                      with_windows_separators(linux_lines, temporary_parent(lan.root())));
        } else if (args.front() == "--help") {
            // Drives are Windows' own there: no drive table to tell of; the
            // manual is the ZELK.TXT of the zip.
            std::string windows_help = expected.out;
            std::size_t line = windows_help.find("  ZELK_DRIVE_X ");
            ASSERT_NE(line, std::string::npos);
            windows_help.erase(line, windows_help.find('\n', line) + 1 - line);
            std::size_t manual = windows_help.find("see zelk(1)");
            ASSERT_NE(manual, std::string::npos);
            windows_help.replace(manual, 11, "see ZELK.TXT");
            EXPECT_EQ(out, windows_help);
        } else {
            EXPECT_EQ(out, expected.out);
        }
        EXPECT_EQ(err, expected.err);
    }
}

// What a daily run says on standard error names the files as cmd takes
// them, in lines that end as the batch's own lines do.
TEST(WindowsBuild, StandardErrorNamesFilesWithBackslashes)
{
    ZELK_WINDOWS_PROGRAM_OR_SKIP(program);
    Board board;
    ConfigRecord record = lan_config(board);
    record.gt_version = '1';
    // A bulletin in a folder that is not there: skipped, with its path.
    std::snprintf(record.today_ascii_path, sizeof record.today_ascii_path, "%s",
                  board.file("GONE/TODAY.TXT").c_str());
    board.install(record);
    board.gt_cnf("NAME=Test\r\n");
    board.users('1', {{"ANN ALPHA", "Cork", 3, 'A'}});
    board.write("GTUSER.BBS", "1 NOBODY HERE 2400\r\n");  // not in USER.CTL: its path is told
    install_windows(board, record, program);

    const std::map<std::string, std::optional<std::string>> env = {{"ZELK_NOW", "2026-12-20 10:00:00"},
                                                                   {"TZ", "UTC"}};
    start_with_this_build(board);
    RunResult expected = board.run({}, env);
    start_with_windows_build(board);
    RunResult got = board.run({}, env);
    EXPECT_EQ(got.exit_code, expected.exit_code);
    ASSERT_NE(expected.err.find("GONE"), std::string::npos) << expected.err;
    ASSERT_NE(expected.err.find("USER.CTL"), std::string::npos) << expected.err;
    std::string err = with_lf_lines(got.err, "standard error");
    EXPECT_EQ(err.find('/'), std::string::npos) << err;
    EXPECT_EQ(err, with_windows_separators(expected.err, temporary_parent(board.root())));
    EXPECT_NE(err.find(windows_name(board.root()).substr(2) + "\\USER.CTL"), std::string::npos) << err;
}

// A Windows program file cannot be replaced while it runs, only renamed
// aside until a later start: the daily runs keep the board's day in
// ZELK.DAY alone, and no day of calls leaves a copy of the program behind.
TEST(WindowsBuild, DaysOfCallsLeaveNoCopyOfTheProgram)
{
    ZELK_WINDOWS_PROGRAM_OR_SKIP(program);
    Lan lan(1, default_config());
    install_windows(lan.lan, lan_config(lan.lan), program);
    const std::string installed = lan.lan.read("ZELK.EXE");
    struct Call {
        const char* when;
        const char* caller;
    } calls[] = {
        {"2026-12-20 09:00:00", "ANN ALPHA"}, {"2026-12-20 18:30:00", "BOB BRAVO"},
        {"2026-12-21 00:05:00", "ANN ALPHA"}, {"2026-12-21 12:00:00", "CAT CHARLIE"},
        {"2026-12-21 23:59:00", "BOB BRAVO"}, {"2026-12-22 07:45:00", "DAN DELTA"},
        {"2026-12-22 08:00:00", "ANN ALPHA"},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(std::string(call.when) + " " + call.caller);
        lan.count_call(call.caller);
        lan.caller(0, call.caller);
        ASSERT_EQ(lan.run(0, call.when), 0);
        for (const std::string& name : names_in(lan.lan.root()))
            EXPECT_NE(name.rfind("ZELK.EXE.old-", 0), 0u) << name << " is left beside the program";
    }
    EXPECT_TRUE(lan.lan.read("ZELK.EXE") == installed) << "the program file was rewritten";
    EXPECT_EQ(lan.lan.read("ZELK.DAY").substr(0, 11), std::to_string(utc_midnight(2026, 12, 22)) + " ");
    // The last day turned as any other: yesterday's bulletin lists the 21st.
    EXPECT_NE(lan.lan.read("YEST.TXT").find("CAT CHARLIE"), std::string::npos);
}

}  // namespace
}  // namespace zelk::test
