// zelk --check as a sysop meets it: the built program on a board made by
// hand, a good one and ones with one fault each; nothing may change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "support/board.h"
#include "support/child_setup.h"

namespace zelk::test {
namespace {

// One line of the check: its level, what it looked at, and the rest (the
// host path and what was found).
struct Line {
    // level and item come from fixed columns with their padding cut off; rest is joined back
    // together from all the wrapped lines of the item.
    std::string level, item, rest;
};

// Takes its own copy and cuts spaces from the end only, so a field of nothing but spaces becomes
// "".
std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Undoes the check's layout: wrapped text is joined again, so the tests can compare whole
// sentences wherever the lines broke. Layout faults are added as non-fatal failures, and the
// caller still gets the lines that could be read. Empty output gives an empty list.
std::vector<Line> lines_of(const std::string& out)
{
    std::vector<Line> lines;
    std::string::size_type start = 0;
    while (start < out.size()) {
        std::string::size_type end = out.find('\n', start);
        if (end == std::string::npos) {
            // The unended text is reported but not added to the result.
            ADD_FAILURE() << "last line not ended: " << out.substr(start);
            break;
        }
        std::string line = out.substr(start, end - start);
        // Moved on before the checks below, since their continue would otherwise read the same
        // line for ever.
        start = end + 1;
        // Lines fit 100 columns, unless a single word (a long path) cannot.
        if (line.size() > 100 && line.find(' ', 25) != std::string::npos)
            ADD_FAILURE() << "a line wider than 100 columns: " << line;
        // An item's text goes on in lines under its first one.
        if (line.compare(0, 24, std::string(24, ' ')) == 0 && !lines.empty()) {
            // A reference, so that the text is added to the item already in the list; the test for
            // an empty list above keeps back() valid.
            std::string& rest = lines.back().rest;
            // Puts back the space that wrapping took away. "whole" and "records" become "whole
            // records", but "176-" and "byte" become "176-byte", because a line may break after a
            // hyphen.
            if (!rest.empty() && rest.back() != '-' && rest.back() != ' ')
                rest += ' ';
            rest.append(line, 24, std::string::npos);
            continue;
        }
        // substr(24) below throws when the line is shorter than 24 characters; at exactly 24 it
        // gives an empty rest.
        if (line.size() < 24) {
            ADD_FAILURE() << "short line: " << line;
            continue;
        }
        // Columns 0-7 are the level, 8-23 the item, and 24 onwards the text: "error   GTPATH
        // GTPATH is not set" gives "error", "GTPATH" and "GTPATH is not set".
        lines.push_back({trimmed(line.substr(0, 8)), trimmed(line.substr(8, 16)), line.substr(24)});
    }
    return lines;
}

// Gives the first line whose item matches exactly, or null when there is none. The pointer leads
// into the caller's vector, so that vector must outlive it and stay unchanged.
const Line* find_item(const std::vector<Line>& lines, const std::string& item)
{
    for (const Line& line : lines)
        if (line.item == item)
            return &line;
    return nullptr;
}

const std::map<std::string, std::optional<std::string>> check_env(const Board& board)
{
    return {{"ZELK_NOW", "2026-12-22 09:00:00"}, {"TZ", "UTC"}, {"ZELK_DRIVE_B", board.root()}};
}

// A good board: the data files in a LAN folder named through a DOS drive,
// three bulletins in a folder of their own, one "NONE". The folders are
// spelt on disk in another case than the program names them.
struct GoodBoard {
    Board board;
    // Reaches the program file only through install(), so a test has to change it before that
    // call.
    ConfigRecord config = default_config();

    GoodBoard()
    {
        std::filesystem::create_directories(board.file("Lan"));
        std::filesystem::create_directories(board.file("Bul"));
        board.gt_cnf("BN=Test\r\nLR=B:\\LAN\r\n");
        // The user record below spells this name "John Smith"; the check is expected to find it
        // all the same, so the match must not depend on case.
        board.caller("JOHN", "SMITH");
        // The order matters: John Smith is second, and the good board's test expects "record 2".
        // '1' makes USER.CTL, the file of GT version 1, while '2' makes _USER.CTL.
        board.users('1', {{"MORTON PELL", "Washington, DC", 11, 'B'},
                          {"John Smith", "Bucksnort, TN", 120, 'A'},
                          {"EXCLUDED ONE", "Elsewhere", 7, 'X'}},
                    "Lan");
        // Two records with 2 and 3 calls: the "2 whole records, 5 calls" that the check must
        // report.
        board.write("Lan/ZELK.DAT", caller_record("MORTON PELL", "Washington, DC", 11, 2) +
                                        caller_record("EXCLUDED TWO", "Nowhere", 4, 3));
        // The only bulletin that exists beforehand, so it is "replaced at each write" where
        // YEST.ASC and TODAY.ANS are "created at the first write".
        board.write("Bul/TODAY.ASC", "old bulletin\r\n");
        std::strcpy(config.bbs_name, "Test Board");
        std::strcpy(config.yesterday_ascii_path, "B:\\BUL\\YEST.ASC");
        // In small letters on purpose: the check must still take it as NONE.
        std::strcpy(config.yesterday_ansi_path, "none");
        std::strcpy(config.today_ascii_path, "B:\\BUL\\TODAY.ASC");
        std::strcpy(config.today_ansi_path, "B:\\BUL\\TODAY.ANS");
        // The level of EXCLUDED ONE above, which the fault with an excluded caller relies on.
        std::strcpy(config.excluded_levels, "X");
        std::int32_t yesterday = utc_midnight(2026, 12, 21);
        // Copies the four bytes of the value as they lie in memory.
        std::memcpy(&config.last_run_day, &yesterday, sizeof yesterday);
    }
    // Kept out of the constructor so that a test can first change config or the files.
    void install() { board.install(config); }
};

TEST(BoardCheck, AGoodBoardPassesNamesEveryFileAndChangesNothing)
{
    GoodBoard good;
    good.install();
    Board& board = good.board;
    const std::string root = board.root();
    // Taken after install(), so that the program file is part of what must stay the same.
    const auto before = folder_state(root);

    RunResult result = board.run({"--check"}, check_env(board));
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.err, "");
    std::vector<Line> lines = lines_of(result.out);

    // In the order a daily run reads them, each with its file as it is on disk.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"GTPATH", root + "/ - the BBS's folder "},
        {"GT.CNF", root + "/GT.CNF - LR= names the LAN folder B:\\LAN\\"},
        {"LAN folder", root + "/Lan/ - "},
        {"configuration", root + "/zelk - BBS \"Test Board\", GT version 1 (USER.CTL)"},
        {"data folder", root + "/Lan/ - on a "},  // the file system of this machine's temporary folder
        {"day", root + "/Lan/ZELK.DAY - the board's day is 2026-12-21 (from the program file), today is 2026-12-22: "
                       "the next run turns the day; ZELK.DAT is kept as Z261221.OLD and yesterday's bulletins list "
                       "its callers"},
        {"kept days", root + "/Lan/ - none kept yet (ZELK_KEEP_DAYS 31: days before 2026-11-21 go at the next "
                             "change of day)"},
        {"program file", root + "/zelk - can be saved; owner kept"},
        {"GTUSER.BBS", root + "/GTUSER.BBS - caller \"JOHN SMITH\""},
        {"USER.CTL", root + "/Lan/USER.CTL - 176-byte records: 3 whole records"},
        {"caller", root + "/Lan/USER.CTL - \"JOHN SMITH\" found (record 2), access level A: included in the bulletins"},
        {"ZELK.DAT", root + "/Lan/ZELK.DAT - 2 whole records, 5 calls on 2026-12-21 (not today: the next call turns the day)"},
        {"yesterday ASCII", root + "/Bul/YEST.ASC - created at the first write"},
        {"yesterday ANSI", "none - not written (NONE)"},
        {"today ASCII", root + "/Bul/TODAY.ASC - replaced at each write"},
        {"today ANSI", root + "/Bul/TODAY.ANS - created at the first write"},
    };
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        // A bulletin left out is worth a warning.
        EXPECT_EQ(lines[i].level, expected[i].first == "yesterday ANSI" ? "warning" : "ok");
        EXPECT_EQ(lines[i].item, expected[i].first);
        // Compares only as much as the expected text holds, so an entry can stop before a part
        // that differs between machines, such as the file system's name after "on a ". If the line
        // is shorter than expected, substr gives what there is and the comparison fails.
        EXPECT_EQ(lines[i].rest.substr(0, expected[i].second.size()), expected[i].second);
    }
    // Bytes, modes and dates of every file, and no new one (no lock file, no
    // temporary, no ZELK.DAY).
    EXPECT_EQ(folder_state(root), before);
}

// A board with one fault, and what the check says about it.
struct Fault {
    const char* what;
    std::function<void(GoodBoard&)> prepare;  // before the copy is installed
    // In the faults listed here it is 1 where the level is "error" and 0 for "warning" and "ok".
    int exit_code;
    const char* item;
    const char* level;
    std::string path;  // under the board's folder; "" for none
    // May stand anywhere in the item's text, after the path.
    const char* reason;
};

// Builds a fresh good board, spoils it, runs the check through run and looks at the one item the
// fault names. Other items may differ from the good board's without failing the test. run is a
// parameter so that a test can choose the user the check runs as.
void run_fault(const Fault& fault, const std::function<RunResult(Board&)>& run)
{
    SCOPED_TRACE(fault.what);
    GoodBoard good;
    fault.prepare(good);
    // Some faults install the program themselves, without a configuration or to change its mode
    // afterwards; installing again here would undo that.
    if (!good.board.exists("zelk"))
        good.install();
    Board& board = good.board;
    // Taken after the fault is in place, so only changes made by the check itself can show.
    const auto before = folder_state(board.root());
    RunResult result = run(board);
    EXPECT_EQ(result.exit_code, fault.exit_code) << result.out << result.err;
    std::vector<Line> lines = lines_of(result.out);
    const Line* line = find_item(lines, fault.item);
    // Leaves only this function, so the calling loop goes on with the next fault.
    ASSERT_NE(line, nullptr) << result.out;
    EXPECT_EQ(line->level, fault.level) << result.out;
    // "Lan/USER.CTL" becomes the board's folder + "/Lan/USER.CTL - ", which the text must begin
    // with. An empty path makes an empty prefix, and the comparison below then holds for any text.
    std::string path = fault.path.empty() ? "" : board.root() + "/" + fault.path + " - ";
    EXPECT_EQ(line->rest.substr(0, path.size()), path) << line->rest;
    EXPECT_NE(line->rest.find(fault.reason), std::string::npos) << line->rest;
    EXPECT_EQ(folder_state(board.root()), before);
}

TEST(BoardCheck, EachFaultIsNamedWithItsFileAndReason)
{
    // ZELK.DAY starts with the day's midnight in seconds since 1970, in decimal: 1797897600 for
    // 2026-12-22.
    const std::string today = std::to_string(utc_midnight(2026, 12, 22));
    const Fault faults[] = {
        {"no GT.CNF", [](GoodBoard& g) { std::filesystem::remove(g.board.file("GT.CNF")); }, 1, "GT.CNF", "error",
         "GT.CNF", "cannot be opened: No such file or directory"},
        {"an LR= folder that does not exist", [](GoodBoard& g) { g.board.gt_cnf("LR=B:\\NOLAN\\\r\n"); }, 1,
         "LAN folder", "error", "NOLAN/", "no such folder"},
        {"only the other version's user control file",
         [](GoodBoard& g) {
             std::filesystem::remove(g.board.file("Lan/USER.CTL"));
             // The configuration still says version 1, so the check looks for USER.CTL and finds
             // only the other version's file beside it.
             g.board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}}, "Lan");
         },
         1, "USER.CTL", "error", "Lan/USER.CTL", "only _USER.CTL is there, the file of GT version 2"},
        {"a caller not in the user control file", [](GoodBoard& g) { g.board.caller("JANE", "DOE"); }, 0, "caller",
         "warning", "Lan/USER.CTL", "\"JANE DOE\" is not in USER.CTL: the call would not be logged"},
        {"a caller of an excluded level", [](GoodBoard& g) { g.board.caller("EXCLUDED", "ONE"); }, 0, "caller",
         "warning", "Lan/USER.CTL", "access level X is among the excluded levels"},
        {"a bulletin folder missing",
         [](GoodBoard& g) { std::strcpy(g.config.today_ansi_path, "B:\\NOBUL\\TODAY.ANS"); }, 0, "today ANSI",
         "warning", "NOBUL/TODAY.ANS", "does not exist: the bulletin would be skipped"},
        {"a bulletin path that is a folder", [](GoodBoard& g) { std::strcpy(g.config.today_ascii_path, "B:\\BUL"); },
         0, "today ASCII", "warning", "Bul", "not a plain file"},
        {"a bulletin on a drive that is not mapped",
         [](GoodBoard& g) { std::strcpy(g.config.yesterday_ascii_path, "Q:\\YEST.ASC"); }, 0, "yesterday ASCII",
         "warning", "", "drive Q: is not mapped to a host folder: set ZELK_DRIVE_Q"},
        {"a log with a record cut short",
         [](GoodBoard& g) { g.board.write("Lan/ZELK.DAT", caller_record("A", "B", 1, 4) + std::string(30, 'x')); },
         0, "ZELK.DAT", "warning", "Lan/ZELK.DAT", "1 whole record, 4 calls on 2026-12-21 (not today: the next call turns the day), and 30 bytes of a record cut short"},
        {"an unconfigured copy", [](GoodBoard& g) { g.board.install(std::nullopt); }, 1, "configuration", "error",
         "zelk", "no configuration is stored in the program file: run zelk CONFIG"},
        {"a read-only program file on a day already turned",
         [today](GoodBoard& g) {
             g.board.write("Lan/ZELK.DAY", today + "\r\n");
             // Installed here because chmod needs the file to exist; run_fault then finds it and
             // leaves its mode alone.
             g.install();
             ::chmod(g.board.program().c_str(), 0555);
         },
         0, "program file", "warning", "zelk", "cannot be saved: the program file is read-only"},
        {"a day turned already", [today](GoodBoard& g) { g.board.write("Lan/ZELK.DAY", today + "\r\n"); }, 0, "day",
         "ok", "Lan/ZELK.DAY", "(from ZELK.DAY), today is 2026-12-22: the day is turned already"},
        {"yesterday's bulletins still to be written",
         [today](GoodBoard& g) {
             // The word LIST after the day is what marks yesterday's bulletins as still owed; the
             // case before has the same day without it and is "ok".
             g.board.write("Lan/ZELK.DAY", today + " LIST\r\n");
             g.board.write("Lan/ZELK.OLD", caller_record("ANN ALPHA", "Alpha", 3, 1));
         },
         1, "day", "error", "Lan/ZELK.DAY", "yesterday's bulletins are not all written (the kept day waits for them)"},
        {"a board's day that another machine turned",
         [](GoodBoard& g) {
             // The name after @ is the machine that wrote the day. The 24th against a clock on the
             // 22nd gives the "2 days before" in the message.
             g.board.write("Lan/ZELK.DAY", std::to_string(utc_midnight(2026, 12, 24)) + " @other-node\r\n");
         },
         1, "day", "error", "Lan/ZELK.DAY",
         "(from ZELK.DAY, written by machine other-node), today is 2026-12-22: this node's date is 2 days before the "
         "board's day: its runs count calls into that day's log and do not turn the day; if this clock is right and "
         "the board's day came from a clock that ran ahead, run zelk --accept-date once"},
        {"a board's day written by this machine's own name, a day ahead",
         [](GoodBoard& g) {
             // No machine name follows the day here, and 23 - 22 = 1 asks for the singular "1
             // day".
             g.board.write("Lan/ZELK.DAY", std::to_string(utc_midnight(2026, 12, 23)) + "\r\n");
         },
         1, "day", "error", "Lan/ZELK.DAY", "this node's date is 1 day before the board's day"},
        {"the board's day kept already while ZELK.DAY still names it",
         [](GoodBoard& g) {
             // The 21st is not ahead of the clock, so the date alone is no error; the fault comes
             // from the kept file below, whose name is Z, the day as yymmdd, and .OLD.
             g.board.write("Lan/ZELK.DAY", std::to_string(utc_midnight(2026, 12, 21)) + " @other-node\r\n");
             g.board.write("Lan/Z261221.OLD", caller_record("ANN ALPHA", "Alpha", 3, 1));
         },
         1, "day", "error", "Lan/ZELK.DAY",
         "that day is kept already as Z261221.OLD: this folder does not show other machines' writes at once"},
        {"a board's day that no run writes", [](GoodBoard& g) { g.board.write("Lan/ZELK.DAY", "-1\r\n"); }, 1, "day",
         "error", "Lan/ZELK.DAY", "holds '-1', which no run writes"},
        {"a caller whose count has not moved since the last logged call",
         [today](GoodBoard& g) {
             // With the day already turned, the log below counts as today's. Its 120 equals John
             // Smith's count in USER.CTL, which is what the check must notice.
             g.board.write("Lan/ZELK.DAY", today + "\r\n");
             g.board.write("Lan/ZELK.DAT", caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
         },
         0, "next call", "warning", "Lan/ZELK.DAT",
         "\"JOHN SMITH\" has the call count 120 of the last logged call: the next run is an incomplete logon"},
        {"every bulletin left out",
         [](GoodBoard& g) {
             // One NONE is only a warning on its own item, as on the good board; all four together
             // make an error under an item of its own, "bulletins".
             for (char* path : {g.config.yesterday_ascii_path, g.config.yesterday_ansi_path, g.config.today_ascii_path,
                                g.config.today_ansi_path})
                 std::strcpy(path, "NONE");
         },
         1, "bulletins", "error", "", "none of the four bulletins would be written"},
    };
    // Each fault gets a new board from run_fault, so none sees what an earlier one left.
    for (const Fault& fault : faults)
        run_fault(fault, [](Board& board) { return board.run({"--check"}, check_env(board)); });
}

// --check --json: the same items, one JSON object a line, and the same
// exit code; read back by a strict JSON reader where one is at hand.
TEST(BoardCheck, AsJsonGivesTheSameItemsOneObjectALine)
{
    GoodBoard good;
    // Holds the two characters that a JSON string must escape, a quote and a backslash.
    std::strcpy(good.config.bbs_name, "Quote \" and \\ back");
    good.install();
    good.board.write("Lan/ZELK.DAY", "-1\r\n");  // an error: exit 1
    // Both forms run on the same board one after the other, which is a fair comparison only
    // because the check changes nothing.
    RunResult text = good.board.run({"--check"}, check_env(good.board));
    RunResult json = good.board.run({"--check", "--json"}, check_env(good.board));
    EXPECT_EQ(text.exit_code, 1);
    EXPECT_EQ(json.exit_code, 1);
    std::vector<Line> lines = lines_of(text.out);
    std::vector<std::string> objects;
    // Anything after the last newline is left out, so an object without its line end makes the
    // count below differ.
    for (std::size_t at = 0, end; (end = json.out.find('\n', at)) != std::string::npos; at = end + 1)
        objects.push_back(json.out.substr(at, end - at));
    // lines_of has joined wrapped lines, so one entry stands for one item and can be set against
    // one object.
    ASSERT_EQ(objects.size(), lines.size()) << json.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(objects[i]);
        // rfind with position 0 can match only at the very start, so this asks whether the object
        // begins with these keys in this order.
        EXPECT_EQ(objects[i].rfind("{\"level\":\"" + lines[i].level + "\",\"item\":\"" + lines[i].item + "\",\"path\":\"", 0),
                  0u);
        EXPECT_NE(objects[i].find("\",\"message\":\""), std::string::npos);
        EXPECT_EQ(objects[i].back(), '}');
    }
    // The quotes that the message puts round the name are escaped as well, hence \" before Quote
    // and after back.
    EXPECT_NE(json.out.find("BBS \\\"Quote \\\" and \\\\ back\\\""), std::string::npos) << json.out;
    // system gives 0 only if python3 starts and has its json module; otherwise the strict reading
    // is skipped and the checks above stand alone.
    if (::system("python3 -c 'import json' >/dev/null 2>&1") == 0) {
        good.board.write("check.json", json.out);
        // The newline inside the single quotes reaches Python as a line break, which its for
        // statement needs after the import. The assert wants exactly the four keys, and a failed
        // one ends Python with a code other than 0.
        std::string command = "python3 -c 'import json,sys\nfor l in open(sys.argv[1], encoding=\"utf-8\"): "
                              "o = json.loads(l); assert set(o) == {\"level\", \"item\", \"path\", \"message\"}' " +
                              good.board.file("check.json");
        EXPECT_EQ(::system(command.c_str()), 0);
    }
}

// Root may write into any folder: the check then runs as nobody, who may
// read the board and write its data folder but not the program's folder.
TEST(BoardCheck, AProgramFolderThatTakesNoNewFileIsAWarning)
{
    Fault fault{"the program's folder read-only",
                [](GoodBoard& g) {
                    // The modes are set on the installed file, so it must be there first;
                    // run_fault then does not install again into the read-only folder.
                    g.install();
                    // The iterator gives what lies under the board's folder but not the folder
                    // itself, which gets 0555 separately. The program is among the entries set to
                    // 0666, so its right to be executed has to be given back after the loop.
                    for (const auto& entry : std::filesystem::recursive_directory_iterator(g.board.root()))
                        ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
                    ::chmod(g.board.program().c_str(), 0777);
                    ::chmod(g.board.root().c_str(), 0555);
                },
                0,
                "program file",
                "warning",
                "zelk",
                "cannot be saved: cannot write in the program's folder: Permission denied"};
    run_fault(fault, [](Board& board) {
        // For an ordinary user mode 0555 already stops new files, so the check can run directly.
        if (::geteuid() != 0) {
            RunResult r = board.run({"--check"}, check_env(board));
            ::chmod(board.root().c_str(), 0755);  // for the folder's removal
            return r;
        }
        // The child's result comes back through a pipe: its exit code, then
        // its standard output.
        int pipe_fds[2];
        // The empty result has no lines, so run_fault fails at its search for the item.
        if (::pipe(pipe_fds) != 0)
            return RunResult{};
        pid_t child = start_as_user(Identity{}, [&] {
            ::close(pipe_fds[0]);
            RunResult r = board.run({"--check"}, check_env(board));
            // Only the exit code and standard output are sent, so r.err stays empty in the parent.
            std::string message = std::to_string(r.exit_code) + "\n" + r.out;
            ssize_t written = ::write(pipe_fds[1], message.data(), message.size());
            // A write that failed or was cut short gives 4, so the parent does not take part of a
            // message for the whole.
            return written == static_cast<ssize_t>(message.size()) ? 0 : 4;
        });
        ::close(pipe_fds[1]);
        std::string all;
        char buffer[4096];
        ssize_t n;
        // read gives 0 only when every write end is closed, so the parent had to close its own
        // first. Reading comes before waitpid because a child whose message overfills the pipe
        // would wait for a reader while the parent waited for its end.
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed";
        RunResult r;
        std::string::size_type nl = all.find('\n');
        // "0\nok ..." gives exit code 0 and output "ok ...". Without a newline no message arrived;
        // stoi is not tried and r keeps its defaults.
        if (nl != std::string::npos) {
            r.exit_code = std::stoi(all.substr(0, nl));
            r.out = all.substr(nl + 1);
        }
        return r;
    });
}

// Covers two ways to stop before any item is checked: a missing GTPATH is a finding on standard
// output with exit code 1, while a wrong option is a usage error on standard error with exit code
// 2.
TEST(BoardCheck, WhatStopsTheCheckEarlyIsOneErrorLine)
{
    Board board;
    board.install(default_config());
    // nullopt stands for a variable that is not set at all, unlike one set to an empty text.
    RunResult unset = board.run({"--check"}, {{"GTPATH", std::nullopt}});
    EXPECT_EQ(unset.exit_code, 1);
    // Compared in full and not through lines_of, so the column widths and the 24 spaces before
    // wrapped text are pinned down here.
    EXPECT_EQ(unset.out,
              "error   GTPATH          GTPATH is not set: the BBS's batch must set it to the BBS's folder before it\n"
              "                        starts zelk\n");
    RunResult extra = board.run({"--check", "--all"});
    EXPECT_EQ(extra.exit_code, 2);
    EXPECT_EQ(extra.out, "");
    EXPECT_EQ(extra.err, "zelk: unknown option '--all' after --check (zelk --help lists the options)\n");
}

}  // namespace
}  // namespace zelk::test
