// What scripts read from --check --json and --list on a board whose folder
// is named in Latin-1 (the byte 0xFC, u-umlaut, is no UTF-8 alone): every
// line a strict JSON reader takes, the byte written as \u00fc.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include "config/config_record.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

bool have_python() { return std::system("python3 -c 'import json' >/dev/null 2>&1") == 0; }

// Each line of `file` decoded as strict UTF-8 and read by json.loads with
// strict=True (no raw control characters inside strings); the exit status
// of python3 and what it said.
std::pair<int, std::string> strict_json_lines(const std::string& script_file, const std::string& file)
{
    write_file(script_file,
               "import json, sys\n"
               "data = open(sys.argv[1], 'rb').read().decode('utf-8', errors='strict')\n"
               "assert data.endswith('\\n'), 'last line not ended'\n"
               "lines = data.split('\\n')[:-1]\n"
               "for line in lines:\n"
               "    assert type(json.loads(line, strict=True)) is dict, line\n"
               "print(len(lines))\n");
    std::string command = "python3 '" + script_file + "' '" + file + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<std::string> lines_of(const std::string& out)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(out.substr(at, end - at));
    return lines;
}

// GTPATH, the LAN folder and the bulletins all in "Caf\xFC" (drive B:).
struct Latin1Board {
    Board board;
    const std::string folder_name = "Caf\xFC";
    std::string folder = board.file(folder_name);

    Latin1Board()
    {
        std::filesystem::create_directories(folder + "/Lan");
        std::filesystem::create_directories(folder + "/Bul");
        board.write(folder_name + "/GT.CNF", "BN=Test\r\nLR=B:\\LAN\r\n");
        board.write(folder_name + "/GTUSER.BBS", "1 JOHN SMITH 2400\r\n");
        board.users('1', {{"John Smith", "Bucksnort, TN", 120, 'A'}}, folder_name + "/Lan");
        board.write(folder_name + "/Lan/ZELK.DAT", caller_record("MORTON PELL", "Washington, DC", 11, 2));
        board.write(folder_name + "/Lan/ZELK.DAY", board_day_file(utc_midnight(2026, 12, 22)));
        board.gtpath = folder;
        ConfigRecord config = default_config();
        std::strcpy(config.bbs_name, "Caf\xFC BBS");
        std::strcpy(config.today_ascii_path, "B:\\BUL\\TODAY.ASC");
        board.install(config);
    }

    std::map<std::string, std::optional<std::string>> env() const
    {
        return {{"ZELK_NOW", "2026-12-22 09:00:00"}, {"TZ", "UTC"}, {"ZELK_DRIVE_B", folder}};
    }
};

TEST(JsonBytes, CheckLinesOfALatin1FolderAreStrictJson)
{
    Latin1Board b;
    RunResult json = b.board.run({"--check", "--json"}, b.env());
    ASSERT_FALSE(json.out.empty()) << json.err;
    // Only the escapes carry the byte: every byte written is ASCII but for
    // the UTF-8 of characters that are valid.
    EXPECT_EQ(json.out.find('\xFC'), std::string::npos) << json.out;
    // The LAN folder's line, byte for byte.
    const std::string lan_line =
        "{\"level\":\"ok\",\"item\":\"LAN folder\",\"path\":\"" + b.board.root() + "/Caf\\u00fc/Lan/\",\"message\":"
        "\"the LAN folder of LR= B:\\\\LAN\\\\\"}";
    std::vector<std::string> lines = lines_of(json.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), lan_line), lines.end()) << json.out;
    if (!have_python())
        GTEST_SKIP() << "python3 with its json module is needed to read the lines back";
    b.board.write("check.jsonl", json.out);
    auto [status, said] = strict_json_lines(b.board.file("check.py"), b.board.file("check.jsonl"));
    EXPECT_EQ(status, 0) << said << json.out;
    EXPECT_EQ(said, std::to_string(lines.size()) + "\n");
}

TEST(JsonBytes, ListLinesOfALatin1FolderAreStrictJson)
{
    Latin1Board b;
    // A name in code page 437 (0x81 u-umlaut) is decoded, the same in both
    // lists: its letter is valid UTF-8 and copied as it is.
    b.board.write(b.folder_name + "/Lan/ZELK.DAT", caller_record("MORTON PELL", "Washington, DC", 11, 2) +
                                                     caller_record("J\x81RGEN", "Caf\xFC", 3, 1));
    RunResult list = b.board.run({"--list"}, b.env());
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_EQ(list.out,
              "{\"day\":\"2026-12-22\",\"name\":\"MORTON PELL\",\"city\":\"Washington, DC\",\"calls_today\":2,"
              "\"total_calls\":11}\n"
              "{\"day\":\"2026-12-22\",\"name\":\"J\xC3\xBCRGEN\",\"city\":\"Caf\xE2\x81\xBF\",\"calls_today\":1,"
              "\"total_calls\":3}\n");
    if (!have_python())
        GTEST_SKIP() << "python3 with its json module is needed to read the lines back";
    b.board.write("list.jsonl", list.out);
    auto [status, said] = strict_json_lines(b.board.file("list.py"), b.board.file("list.jsonl"));
    EXPECT_EQ(status, 0) << said << list.out;
    EXPECT_EQ(said, "2\n");
}

}  // namespace
}  // namespace zelk::test
