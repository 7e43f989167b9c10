// zelk --list as a script or a web page meets it: the built program on a
// board, its output read back by real JSON and CSV parsers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "dos/file_lock.h"
#include "support/board.h"

namespace zelk::test {
namespace {

// One caller as the parsers read it back: each text's UTF-8 in hex, so that
// a control character or a stray byte cannot hide in the comparison.
struct Caller {
    std::string name, city;  // UTF-8
    unsigned calls_today, total_calls;
};

std::string hex(const std::string& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// `day`: the board's day every line names, "None" for none.
std::string parsed_form(const std::vector<Caller>& callers, const std::string& day)
{
    std::string out;
    for (const Caller& c : callers)
        out += day + " " + hex(c.name) + " " + hex(c.city) + " " + std::to_string(c.calls_today) + " " +
               std::to_string(c.total_calls) + "\n";
    return out;
}

bool have_python() { return std::system("python3 -c 'import json, csv' >/dev/null 2>&1") == 0; }

// Runs a python3 program on a file; its standard output, or "python failed".
std::string python(const TempDir& scratch, const std::string& program, const std::string& input)
{
    write_file(scratch.file("parse.py"), program);
    write_file(scratch.file("input"), input);
    std::string command = "python3 '" + scratch.file("parse.py") + "' '" + scratch.file("input") + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "python failed: " + out;
}

// Strict UTF-8, one object per line with exactly these keys in this order.
const char* const json_reader = R"(import json, sys
data = open(sys.argv[1], 'rb').read().decode('utf-8')
assert data == '' or data.endswith('\n'), 'last line not ended'
for line in data.split('\n')[:-1]:
    r = json.loads(line)
    assert list(r) == ['day', 'name', 'city', 'calls_today', 'total_calls'], list(r)
    assert all(type(r[k]) is int for k in ('calls_today', 'total_calls'))
    assert r['day'] is None or type(r['day']) is str
    print(r['day'], r['name'].encode().hex(), r['city'].encode().hex(), r['calls_today'], r['total_calls'])
)";

const char* const csv_reader = R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', errors='strict', newline=''), strict=True))
assert rows[0] == ['day', 'name', 'city', 'calls_today', 'total_calls'], rows[0]
for r in rows[1:]:
    assert len(r) == 5, r
    print(r[0] or 'None', r[1].encode().hex(), r[2].encode().hex(), int(r[3]), int(r[4]))
)";

class CallerList : public ::testing::Test {
protected:
    Board board;
    TempDir scratch;  // the parsers' files, outside the board

    void SetUp() override
    {
        // The log lies in the LAN folder; a log in the board's own folder is
        // another board's and must not be listed.
        std::filesystem::create_directories(board.file("lan"));
        board.gt_cnf("BN=Test\r\nLR=" + board.file("lan") + "/\r\n");
        board.install(std::nullopt);  // the list needs no settings
        board.write("ZELK.DAT", caller_record("NOT THIS ONE", "ELSEWHERE", 1, 1));
    }
};

TEST_F(CallerList, ParsersReadBackTheLogsRecords)
{
    if (!have_python())
        GTEST_SKIP() << "python3 with its json and csv modules is needed to parse the list";
    // Code page 437 letters (0x81 u-umlaut, 0x94 o-umlaut, 0xE1 sharp s),
    // quotes, commas, backslashes and control bytes; a name of 31 bytes
    // without a NUL; a count above 32767; and a cut-short record at the end.
    std::string log = caller_record("J\x81rgen \"Q\" Sm\x94rg\\er", "K\x94ln, \x1b[31mDE", 120, 2) +
                      caller_record("Tab\there\x01\x7f", "Line\r\nbreak,\"", 7, 1) +
                      caller_record("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "Stra\xe1" "e", -1, 3) +
                      std::string(40, 'X');
    board.write("lan/ZELK.DAT", log);
    board.write("lan/ZELK.DAY", board_day_file(utc_midnight(2026, 12, 22)));
    const std::map<std::string, std::optional<std::string>> at_noon = {{"ZELK_NOW", "2026-12-22 12:00:00"},
                                                                       {"TZ", "UTC"}};
    const auto before = folder_state(board.root());

    const std::vector<Caller> as_json = {
        {"Jürgen \"Q\" Smörg\\er", "Köln, \x1b[31mDE", 2, 120},
        {"Tab\there\x01\x7f", "Line\r\nbreak,\"", 1, 7},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "Straße", 3, 65535},
    };
    RunResult json = board.run({"--list"}, at_noon);
    EXPECT_EQ(json.exit_code, 0);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(python(scratch, json_reader, json.out), parsed_form(as_json, "2026-12-22")) << json.out;
    // Control characters travel as escapes only: the bytes of the list are
    // printable but for the line ends.
    for (unsigned char c : json.out)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << int(c);

    // In CSV control characters are the PC's glyphs for them: 0x09 a ring,
    // 0x01 a face, 0x7F a house, CR a note, LF a ringed square, ESC an arrow.
    const std::vector<Caller> as_csv = {
        {"Jürgen \"Q\" Smörg\\er", "Köln, ←[31mDE", 2, 120},
        {"Tab○here☺⌂", "Line♪◙break,\"", 1, 7},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "Straße", 3, 65535},
    };
    RunResult csv = board.run({"--list", "--csv"}, at_noon);
    EXPECT_EQ(csv.exit_code, 0);
    EXPECT_EQ(csv.err, "");
    EXPECT_EQ(python(scratch, csv_reader, csv.out), parsed_form(as_csv, "2026-12-22")) << csv.out;
    EXPECT_EQ(csv.out,
              "day,name,city,calls_today,total_calls\n"
              "2026-12-22,\"Jürgen \"\"Q\"\" Smörg\\er\",\"Köln, ←[31mDE\",2,120\n"
              "2026-12-22,Tab○here☺⌂,\"Line♪◙break,\"\"\",1,7\n"
              "2026-12-22,ABCDEFGHIJKLMNOPQRSTUVWXYZ01234,Straße,3,65535\n");

    EXPECT_EQ(folder_state(board.root()), before);
}

TEST_F(CallerList, WhatStopsAListingIsOneLineOnStandardError)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        void (*prepare)(const Board&);
        int exit_code;
        std::string out;
        std::string err_start;  // the line's start; its reason follows
    };
    const Case cases[] = {
        {"no log yet today", {"--list"}, {}, [](const Board&) {}, 0, "", ""},
        {"no log yet today, CSV", {"--list", "--csv"}, {}, [](const Board&) {}, 0,
         "day,name,city,calls_today,total_calls\n", ""},
        {"a log of a partial record only", {"--list"}, {},
         [](const Board& b) { b.write("lan/ZELK.DAT", std::string(65, 'A')); }, 0, "", ""},
        {"a folder under the log's name", {"--list"}, {},
         [](const Board& b) { std::filesystem::create_directories(b.file("lan/zelk.dat")); }, 1, "",
         "zelk: cannot read the caller log: "},
        {"GT.CNF missing", {"--list"}, {},
         [](const Board& b) { std::filesystem::remove(b.file("GT.CNF")); }, 3, "", "zelk: cannot open the BBS configuration: "},
        {"GTPATH not set", {"--list"}, {{"GTPATH", std::nullopt}}, [](const Board&) {}, 3, "",
         "zelk: GTPATH is not set; it names the BBS folder, the one with GT.CNF"},
        {"an unknown option", {"--list", "--xml"}, {{"GTPATH", std::nullopt}}, [](const Board&) {}, 2, "",
         "zelk: unknown option '--xml' after --list"},
        {"one option too many", {"--list", "--csv", "extra"}, {}, [](const Board&) {}, 2, "",
         "zelk: unknown option 'extra' after --list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board fresh;
        std::filesystem::create_directories(fresh.file("lan"));
        fresh.gt_cnf("LR=" + fresh.file("lan") + "/\r\n");
        fresh.install(std::nullopt);
        c.prepare(fresh);
        const auto before = folder_state(fresh.root());
        RunResult r = fresh.run(c.args, c.env);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, c.out);
        if (c.err_start.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
            EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        }
        EXPECT_EQ(folder_state(fresh.root()), before);
    }
}

TEST_F(CallerList, ALogHeldByACountingNodeIsWaitedForThenRefused)
{
    board.write("lan/ZELK.DAT", caller_record("ANN LEE", "CORK", 7, 1));
    int held = ::open(board.file("lan/ZELK.DAT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(lock_whole_file(held, LockKind::exclusive, std::chrono::milliseconds(0)));
    RunResult r = board.run({"--list"}, {{"ZELK_LOCK_WAIT", "200"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelk: cannot read the caller log: " + board.file("lan/ZELK.DAT") +
                         ": held by another run for more than 200 ms\n");

    // Other readers do not keep it from being listed.
    ::close(held);
    held = ::open(board.file("lan/ZELK.DAT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(lock_whole_file(held, LockKind::shared, std::chrono::milliseconds(0)));
    r = board.run({"--list"}, {{"ZELK_LOCK_WAIT", "200"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "{\"day\":null,\"name\":\"ANN LEE\",\"city\":\"CORK\",\"calls_today\":1,\"total_calls\":7}\n");
    ::close(held);
}

// The day a list belongs to is the board's, which turns only at the next
// call: early in the morning the list is still the day before's.
TEST_F(CallerList, EachCallerNamesTheBoardsDayOfTheLog)
{
    ConfigRecord cfg = default_config();
    cfg.last_run_day = utc_midnight(2026, 3, 2);
    board.install(cfg);
    board.write("lan/ZELK.DAT", caller_record("ANN LEE", "CORK", 7, 1));
    const std::map<std::string, std::optional<std::string>> morning = {{"ZELK_NOW", "2026-03-03 07:59:00"},
                                                                       {"TZ", "UTC"}};
    const std::string ann = "\"name\":\"ANN LEE\",\"city\":\"CORK\",\"calls_today\":1,\"total_calls\":7}\n";
    // No ZELK.DAY yet: the program file's day.
    EXPECT_EQ(board.run({"--list"}, morning).out, "{\"day\":\"2026-03-02\"," + ann);
    // ZELK.DAY, where the board keeps its day, before the program file's.
    board.write("lan/ZELK.DAY", board_day_file(utc_midnight(2026, 3, 1)));
    EXPECT_EQ(board.run({"--list"}, morning).out, "{\"day\":\"2026-03-01\"," + ann);
    EXPECT_EQ(board.run({"--list", "--csv"}, morning).out,
              "day,name,city,calls_today,total_calls\n2026-03-01,ANN LEE,CORK,1,7\n");
}

TEST_F(CallerList, AListThatCannotBeWrittenIsNotASuccess)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here to stand for a full disk";
    board.write("lan/ZELK.DAT", caller_record("ANN LEE", "CORK", 7, 1));
    std::string command = "cd '" + board.root() + "' && GTPATH='" + board.root() + "' '" + board.program() +
                          "' --list </dev/null >/dev/full 2>'" + scratch.file("err") + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(scratch.file("err")), "zelk: cannot write the list: " + std::string(std::strerror(ENOSPC)) + "\n");
}

}  // namespace
}  // namespace zelk::test
