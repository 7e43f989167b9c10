// A board for the change-of-day tests: a handful of known users whose calls
// the test makes one by one (each call raises the user's count first, as
// the BBS does), yesterday's and today's 7-bit ASCII bulletins beside the
// log, and the runs' local time in UTC.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "reliability_nodes.h"
#include "support/board.h"
#include "support/child_setup.h"
#include "support/expected_bulletin.h"
#include "support/folder_summary.h"

namespace zelk::test {

// Midnight of a date in UTC as seconds since 1970, past 2038 too.
inline std::int64_t midnight_of(int y, int m, int d)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    return static_cast<std::int64_t>(::timegm(&tm));
}

// ZELK.DAY's stamp: the true stamp modulo 2^32, unsigned.
inline std::string stamp_text(std::int64_t midnight)
{
    return std::to_string(static_cast<std::uint32_t>(static_cast<std::uint64_t>(midnight)));
}

// The program file's last_run_day for that midnight: the same 32 bits.
inline std::int32_t stored_stamp(std::int64_t midnight)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(midnight)));
}

// ZELK.DAY as a finished turn of this machine leaves it.
inline std::string day_line(std::int64_t midnight, const std::string& host = this_host_name())
{
    return stamp_text(midnight) + " @" + host + "\r\n";
}

inline std::int32_t program_day(const Board& board)
{
    ConfigRecord r = board.stored_config();
    std::int32_t day;
    std::memcpy(&day, &r.last_run_day, sizeof day);
    return day;
}

struct KnownUser {
    std::string name;
    std::string city;
    std::uint32_t calls;
};

class DayBoard {
public:
    Board board;
    ConfigRecord cfg = default_config();
    std::vector<KnownUser> users = {{"ANN ALPHA", "Alpha Town", 10},    {"BOB BRAVO", "Bravo Town", 20},
                                    {"CAT CHARLIE", "Charlie Town", 30}, {"DAN DELTA", "Delta Town", 40},
                                    {"EVE ECHO", "Echo Town", 50},       {"FAY FOXTROT", "Foxtrot Town", 60}};

    DayBoard()
    {
        board.gt_cnf("\r\n");
        std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s",
                      board.file("YESTER.ASC").c_str());
        std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", board.file("TODAY.ASC").c_str());
        cfg.ascii_bits = '7';
        write_users();
    }

    // The copy of the program with `day` as the day of its last run.
    void install(std::int64_t day)
    {
        cfg.last_run_day = stored_stamp(day);
        board.install(cfg);
    }

    void write_users() const
    {
        std::vector<User> list;
        for (const KnownUser& u : users)
            list.push_back({u.name, u.city, u.calls, 'A'});
        board.users('1', list);
    }

    KnownUser& user(const std::string& name)
    {
        for (KnownUser& u : users)
            if (u.name == name)
                return u;
        ADD_FAILURE() << "no user " << name;
        return users.front();
    }

    // The user's next call: the BBS counts it, GTUSER.BBS names the caller.
    void next_call(const std::string& name)
    {
        ++user(name).calls;
        write_users();
        std::size_t blank = name.find(' ');
        board.caller(name.substr(0, blank), name.substr(blank + 1));
    }

    // One call of `name` at the local (UTC) time `when`.
    RunResult call(const std::string& name, const std::string& when, const ChildSetup& setup = {},
                   std::map<std::string, std::optional<std::string>> env = {})
    {
        next_call(name);
        return run(when, setup, std::move(env));
    }

    // The run for the caller GTUSER.BBS names now.
    RunResult run(const std::string& when, const ChildSetup& setup = {},
                  std::map<std::string, std::optional<std::string>> env = {}) const
    {
        env["ZELK_NOW"] = when;
        env["TZ"] = "UTC";
        return run_on_board(board, setup, {}, env);
    }

    RunResult check(const std::string& when) const
    {
        return run_on_board(board, {}, {"--check"}, {{"ZELK_NOW", when}, {"TZ", "UTC"}});
    }

    // The record of a call as the log holds it after `calls_today` calls.
    std::string record(const std::string& name, int calls_today)
    {
        const KnownUser& u = user(name);
        return caller_record(u.name, u.city, static_cast<std::int16_t>(u.calls), static_cast<std::int16_t>(calls_today));
    }

    ListedCaller listed(const std::string& name, int calls_today)
    {
        const KnownUser& u = user(name);
        return {u.name, u.city, calls_today, static_cast<int>(static_cast<std::int16_t>(u.calls))};
    }

    std::string log() const { return board.exists("ZELK.DAT") ? board.read("ZELK.DAT") : ""; }
    std::vector<std::string> log_names() const
    {
        std::vector<std::string> names;
        for (const LoggedCaller& c : parse_log(log()))
            names.push_back(c.name);
        return names;
    }
    std::string yesterday() const { return board.exists("YESTER.ASC") ? board.read("YESTER.ASC") : ""; }
};

// A run that met a fault says so, whatever its code.
inline void expect_told(const RunResult& r)
{
    EXPECT_FALSE(r.err.empty()) << "exit " << r.exit_code << " in silence";
}

// The "error" lines of a --check report.
inline std::vector<std::string> check_errors(const RunResult& r)
{
    std::vector<std::string> errors;
    std::size_t start = 0;
    while (start < r.out.size()) {
        std::size_t end = r.out.find('\n', start);
        if (end == std::string::npos)
            end = r.out.size();
        std::string line = r.out.substr(start, end - start);
        if (line.compare(0, 5, "error") == 0)
            errors.push_back(line);
        start = end + 1;
    }
    return errors;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

}  // namespace zelk::test
