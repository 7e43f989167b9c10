// make_board: writes a GT board for trying ZELK out or for timing it.
//
//   make_board --out DIR [--version 1|2] [--users N] [--callers M]
//              [--caller "FIRST LAST"] [--caller-last] [--seed S]
//              [--bbs-name TEXT] [--bulletins PREFIX]
//              [--program ZELK] [--last-run today|yesterday|never]
//   make_board --call DIR [--caller "FIRST LAST"]
//
// DIR receives GT.CNF, GTUSER.BBS (the caller), USER.CTL (version '1',
// 176-byte records) or _USER.CTL (version '2', 512-byte records) with N users
// and, with --callers, a ZELK.DAT of M callers of the day. Names, towns,
// access levels and counts come from a pseudo-random sequence fixed by the
// seed, so the same options always give the same bytes.
//
// The caller stands in the middle of the user file, or last with
// --caller-last; then the caller is also the last record of ZELK.DAT (when
// there is one), with a count one call behind the user file, so that the
// next run logs a call by updating that record. Without --caller-last the
// caller is not in the log and the next run appends a record.
//
// With --program, DIR/zelk is a copy of that executable configured for the
// board: version, BBS name, the four bulletins PREFIX + TODAY.ASC, TODAY.ANS,
// YESTER.ASC, YESTER.ANS (PREFIX "C:\" with ZELK_DRIVE_C=DIR is one way to
// address them; without one they are relative to the current folder), and
// the day of the last run: today by default, so that the next run counts a
// call into the log as it stands; yesterday, so that it first turns the log
// into yesterday's bulletins; never, as a new copy, which starts the day with
// no data.
//
// The version is '1' by default, as a new copy of ZELK is set for GT 14.00 -
// 18.00, so that a copy configured by hand reads the board's user file.
//
// --call does the BBS's part of a new call on a board already there, as a
// board tried out by hand needs before each call: GTUSER.BBS names the caller
// (with --caller; else the one it names), and that user's call count goes up
// by one in the board's user control file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "bulletin/caller_record.h"
#include "config/config_record.h"
#include "dos/clock.h"
#include "user_record.h"

namespace {

struct Options {
    std::string out;
    std::string call;  // --call: the board's folder
    bool caller_given = false;
    char version = '1';
    long users = 12;
    long callers = 0;
    std::string caller = "ALICE WALKER";
    bool caller_last = false;
    std::uint64_t seed = 1;
    std::string bbs_name = "Unknown BBS";
    std::string bulletins;
    std::string program;
    std::string last_run = "today";
};

// splitmix64: small, and the same numbers on every machine and compiler.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    template <std::size_t N>
    const char* pick(const char* const (&list)[N])
    {
        return list[below(N)];
    }
};

const char* const first_names[] = {
    "ALICE", "BOB",   "CAROL", "DAVE",   "EDNA",  "FRANK", "GRACE", "HANK",  "IRENE", "JACK",   "KAREN",
    "LARRY", "MARIA", "NED",   "OLGA",   "PETE",  "QUINN", "ROSA",  "SAM",   "TINA",  "ULRICH", "VERA",
    "WALT",  "XENIA", "YURI",  "ZELDA",  "ANDY",  "BETH",  "CHUCK", "DORIS", "ELMER", "FLO",    "GUS",
    "HELEN", "IVAN",  "JUNE",  "KURT",   "LOIS",  "MILES", "NORA",  "OTTO",  "PAULA", "RALPH",  "SUE",
    "TED",   "UNA",   "VIC",   "WANDA",  "AL",    "BEA",   "CLIFF", "DOT",   "ED",    "FERN",   "GIL",
    "HAZEL", "IKE",   "JOAN",  "KEN",    "LIZ",   "MORT",  "NELL",  "OSCAR", "PEG",
};

// Last names are put together from syllables: enough of them that a hundred
// thousand users all get a name of their own.
const char* const syllables[] = {
    "BRAN", "DOR", "WICK", "MAL", "TON", "HAR", "KEL", "LEY",  "MOR", "SON", "STEAD", "FIELD",
    "GRAY", "ELL", "RID",  "BUR", "NEY", "CAS", "WELL", "ASH", "PER", "VAN", "OAK",   "LIN",
};

const char* const towns[] = {
    "ANYTOWN, USA",      "RIVERTON, WY",    "LAKESIDE, CA",      "MILLBROOK, NY",   "OAKDALE, MN",
    "PINE BLUFF, AR",    "CEDAR FALLS, IA", "GREENVILLE, SC",    "FAIRVIEW, OR",    "SPRING HILL, TN",
    "MAPLE GROVE, MN",   "CLEARWATER, FL",  "STONY POINT, NC",   "BRIDGEPORT, CT",  "SALEM, MA",
    "GEORGETOWN, TX",    "FRANKLIN, OH",    "HARBOR CITY, NJ",   "NORTH BEND, WA",  "ELMWOOD PARK, IL",
    "WESTFIELD, IN",     "EAST HAVEN, CT",  "SILVER LAKE, KS",   "RED OAK, IA",     "BLUE RIDGE, GA",
    "IRON MOUNTAIN, MI", "GLENDALE, AZ",    "ROCK SPRINGS, WY",  "WILLOW CREEK, MT", "HIGHLAND, UT",
    "TORONTO, ONTARIO",  "HALIFAX, NS",     "BIRMINGHAM, ENGLAND", "THE HAGUE, HOLLAND", "SYDNEY, AUSTRALIA",
};

const char usage_lines[] =
    "usage: make_board --out DIR [--version 1|2] [--users N] [--callers M]\n"
    "                  [--caller \"FIRST LAST\"] [--caller-last] [--seed S]\n"
    "                  [--bbs-name TEXT] [--bulletins PREFIX]\n"
    "                  [--program ZELK] [--last-run today|yesterday|never]\n"
    "       make_board --call DIR [--caller \"FIRST LAST\"]\n";

[[noreturn]] void usage(const char* problem)
{
    std::cerr << "make_board: " << problem << "\n" << usage_lines << "make_board --help says more.\n";
    std::exit(2);
}

[[noreturn]] void help()
{
    std::cout << usage_lines
              << "\n"
                 "Writes a GT board into DIR: GT.CNF, GTUSER.BBS naming the caller, and the\n"
                 "user control file with N users, the caller among them.\n"
                 "\n"
                 "  --out DIR           the board's folder (made when missing); required\n"
                 "  --version 1|2       1: USER.CTL, GT 14.00 - 18.00 (default, as a new copy of\n"
                 "                      ZELK is set); 2: _USER.CTL, GT 18.00 and later\n"
                 "  --users N           users in the user control file (default 12)\n"
                 "  --callers M         also a ZELK.DAT of M callers of the day (default 0)\n"
                 "  --caller \"F L\"      the caller in GTUSER.BBS (default ALICE WALKER)\n"
                 "  --caller-last       the caller is the last user, and the last of ZELK.DAT\n"
                 "  --seed S            another set of names, towns and counts (default 1)\n"
                 "  --bbs-name TEXT     the BBS name for the configured copy\n"
                 "  --bulletins PREFIX  the bulletins' folder for the configured copy, e.g.\n"
                 "                      C:\\ with ZELK_DRIVE_C=DIR; none: the current folder\n"
                 "  --program ZELK      DIR/zelk: a copy of ZELK configured for the board\n"
                 "  --last-run WHEN     the copy's last run: today (default), yesterday, never\n"
                 "  --help              this text\n"
                 "\n"
                 "The same options always give the same bytes.\n"
                 "\n"
                 "--call DIR does what the BBS does before a new call on the board in DIR:\n"
                 "GTUSER.BBS names the caller (--caller, else the one it names), and that\n"
                 "user's call count goes up by one in USER.CTL or _USER.CTL. Without it, a\n"
                 "second run for the same user is an incomplete logon.\n";
    std::exit(0);
}

long number(const char* text, const char* option)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0)
        usage((std::string("not a count: ") + option + " " + text).c_str());
    return value;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usage((arg + " needs a value").c_str());
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h")
            help();
        if (arg == "--out")
            o.out = value();
        else if (arg == "--call")
            o.call = value();
        else if (arg == "--version") {
            std::string v = value();
            if (v != "1" && v != "2")
                usage("--version is 1 or 2");
            o.version = v[0];
        } else if (arg == "--users")
            o.users = number(value(), "--users");
        else if (arg == "--callers")
            o.callers = number(value(), "--callers");
        else if (arg == "--caller") {
            o.caller = value();
            o.caller_given = true;
        }
        else if (arg == "--caller-last")
            o.caller_last = true;
        else if (arg == "--seed")
            o.seed = static_cast<std::uint64_t>(number(value(), "--seed"));
        else if (arg == "--bbs-name")
            o.bbs_name = value();
        else if (arg == "--bulletins")
            o.bulletins = value();
        else if (arg == "--program")
            o.program = value();
        else if (arg == "--last-run")
            o.last_run = value();
        else
            usage(("unknown option " + arg).c_str());
    }
    if (!o.call.empty() && !o.out.empty())
        usage("--call and --out make one board each: give one of them");
    if (o.out.empty() && o.call.empty())
        usage("--out is required");
    if (o.users < 1)
        usage("a board needs at least the caller among its users");
    if (o.callers > (o.caller_last ? o.users : o.users - 1))
        usage("more callers than users (the caller is in the log only with --caller-last)");
    std::size_t blank = o.caller.find(' ');
    if (blank == std::string::npos || blank == 0 || o.caller.size() > 30 ||
        o.caller.find(' ', blank + 1) != std::string::npos)
        usage("--caller is a first and a last name, at most 30 characters");
    if (o.bbs_name.size() > 36)
        usage("--bbs-name takes at most 36 characters");
    if (o.bulletins.size() + 10 > 40)
        usage("--bulletins prefix too long for a 40-character path");
    if (o.last_run != "never" && o.last_run != "today" && o.last_run != "yesterday")
        usage("--last-run is today, yesterday or never");
    return o;
}

using zelk::board_files::User;

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::vector<User> make_users(const Options& o, Random& random, std::size_t caller_at)
{
    std::unordered_set<std::string> taken{upper(o.caller)};
    std::vector<User> users;
    users.reserve(static_cast<std::size_t>(o.users));
    for (std::size_t i = 0; i < static_cast<std::size_t>(o.users); ++i) {
        User u;
        if (i == caller_at) {
            u.name = o.caller;
            u.access_level = 'M';  // passes the default filter
        } else {
            do {
                u.name = std::string(random.pick(first_names)) + " ";
                int parts = 2 + static_cast<int>(random.below(2));
                for (int p = 0; p < parts; ++p)
                    u.name += random.pick(syllables);
            } while (!taken.insert(u.name).second);
            // Mostly ordinary callers, some sysops and co-sysops, a few new users.
            std::size_t r = random.below(100);
            u.access_level = r < 5 ? 'A' : r < 15 ? 'C' : r < 80 ? static_cast<char>('E' + random.below(10)) : 'Z';
        }
        u.city = random.pick(towns);
        u.total_calls = 1 + static_cast<std::uint32_t>(random.below(5000));
        users.push_back(u);
    }
    return users;
}

void copy_field(char (&field)[31], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 30));
}

zelk::CallerRecord caller_record(const User& u, std::uint32_t total_calls, int calls_today)
{
    zelk::CallerRecord r;
    copy_field(r.name, u.name);
    copy_field(r.city, u.city);
    r.total_calls = static_cast<std::int16_t>(total_calls & 0xFFFF);
    r.calls_today = static_cast<std::int16_t>(calls_today);
    return r;
}

class Output {
public:
    explicit Output(const std::string& path) : path_(path), file_(path, std::ios::binary | std::ios::trunc)
    {
        if (!file_)
            fail("cannot create");
    }
    void write(const void* bytes, std::size_t size)
    {
        file_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    void close()
    {
        file_.close();
        if (!file_)
            fail("cannot write");
    }

private:
    [[noreturn]] void fail(const char* what)
    {
        std::cerr << "make_board: " << what << " " << path_ << "\n";
        std::exit(1);
    }
    std::string path_;
    std::ofstream file_;
};

std::int32_t last_run_day(const std::string& when)
{
    if (when == "never")
        return 0;
    // Local midnight, as the run computes its day stamp (ZELK_NOW included).
    auto midnight_of = [](std::int64_t t) { return t - zelk::local_seconds_of_day(t); };
    std::int64_t today = midnight_of(zelk::clock_now());
    // Half a day back is yesterday whatever a clock change did to its length.
    return static_cast<std::int32_t>(when == "yesterday" ? midnight_of(today - 12 * 3600) : today);
}

void configured_copy(const Options& o)
{
    std::ifstream in(o.program, std::ios::binary);
    if (!in) {
        std::cerr << "make_board: cannot read " << o.program << "\n";
        std::exit(1);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    zelk::ConfigRecord record = zelk::default_config();
    std::strncpy(record.bbs_name, o.bbs_name.c_str(), sizeof record.bbs_name - 1);
    auto path = [&](char (&field)[41], const char* name) {
        std::memset(field, 0, sizeof field);
        std::strncpy(field, (o.bulletins + name).c_str(), sizeof field - 1);
    };
    path(record.today_ascii_path, "TODAY.ASC");
    path(record.today_ansi_path, "TODAY.ANS");
    path(record.yesterday_ascii_path, "YESTER.ASC");
    path(record.yesterday_ansi_path, "YESTER.ANS");
    record.gt_version = o.version;
    record.last_run_day = last_run_day(o.last_run);

    std::string program = o.out + "/zelk";
    Output out(program);
    out.write(bytes);
    out.write("\nConfig!", 8);
    out.write(&record, sizeof record);
    out.close();
    ::chmod(program.c_str(), 0755);
}

// The BBS's part of a new call: the caller's GTUSER.BBS line and their call
// count one higher in each user control file of the board that has them.
int next_call(const Options& o)
{
    std::string caller = o.caller;
    if (!o.caller_given) {
        std::ifstream in(o.call + "/GTUSER.BBS", std::ios::binary);
        std::string first_field, first, last;
        if (!(in >> first_field >> first >> last)) {
            std::cerr << "make_board: " << o.call << "/GTUSER.BBS names no caller; give one with --caller\n";
            return 1;
        }
        caller = first + " " + last;
    }
    struct Layout {
        const char* file;
        std::size_t size, count_at;
        int width;
    };
    int raised = 0;
    std::string as_listed = caller;  // the name as the user file has it
    for (const Layout& layout : {Layout{"USER.CTL", 176, 66, 2}, Layout{"_USER.CTL", 512, 215, 4}}) {
        std::string path = o.call + "/" + layout.file;
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        if (!file)
            continue;
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::size_t at = 0; at + layout.size <= bytes.size(); at += layout.size) {
            std::string name = bytes.substr(at + 1, 31);
            name.resize(std::strlen(name.c_str()));
            if (upper(name) != upper(caller))
                continue;
            std::uint32_t calls = 0;
            for (int i = layout.width - 1; i >= 0; --i)
                calls = calls << 8 | static_cast<unsigned char>(bytes[at + layout.count_at + static_cast<std::size_t>(i)]);
            std::string record = bytes.substr(at, layout.size);
            zelk::board_files::put_le(record, layout.count_at, calls + 1, layout.width);
            file.clear();
            file.seekp(static_cast<std::streamoff>(at));
            file.write(record.data(), static_cast<std::streamsize>(record.size()));
            file.flush();
            if (!file) {
                std::cerr << "make_board: cannot write " << path << "\n";
                return 1;
            }
            std::cout << path << ": " << name << ", call " << calls + 1 << "\n";
            ++raised;
            as_listed = name;
            break;
        }
    }
    if (raised == 0) {
        std::cerr << "make_board: " << caller << " is in no USER.CTL or _USER.CTL in " << o.call << "\n";
        return 1;
    }
    Output gtuser(o.call + "/GTUSER.BBS");
    gtuser.write("1 " + as_listed + " 2400\r\n");
    gtuser.close();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o = parse(argc, argv);
    if (!o.call.empty())
        return next_call(o);
    std::error_code error;
    std::filesystem::create_directories(o.out, error);
    Random random{o.seed};

    std::size_t users = static_cast<std::size_t>(o.users);
    std::size_t caller_at = o.caller_last ? users - 1 : users / 2;
    std::vector<User> list = make_users(o, random, caller_at);

    Output cnf(o.out + "/GT.CNF");
    cnf.write("BBSNAME=" + o.bbs_name + "\r\nNODES=1\r\nSYSOP=SYSOP\r\n");
    cnf.close();

    std::size_t blank = o.caller.find(' ');
    Output gtuser(o.out + "/GTUSER.BBS");
    gtuser.write("1 " + o.caller.substr(0, blank) + " " + o.caller.substr(blank + 1) + " 2400\r\n");
    gtuser.close();

    Output ctl(o.out + (o.version == '2' ? "/_USER.CTL" : "/USER.CTL"));
    for (const User& u : list)
        ctl.write(zelk::board_files::user_record(o.version, u));
    ctl.close();

    if (o.callers > 0) {
        // The day's callers are users spread over the whole file, each once.
        std::size_t callers = static_cast<std::size_t>(o.callers);
        std::size_t others = o.caller_last ? callers - 1 : callers;
        Output log(o.out + "/ZELK.DAT");
        std::size_t pool = users - 1;  // everyone but the caller
        for (std::size_t i = 0; i < others; ++i) {
            std::size_t index = i * pool / others;
            if (index >= caller_at)
                ++index;
            const User& u = list[index];
            zelk::CallerRecord r = caller_record(u, u.total_calls, 1 + static_cast<int>(random.below(4)));
            log.write(&r, sizeof r);
        }
        if (o.caller_last) {
            const User& u = list[caller_at];
            zelk::CallerRecord r = caller_record(u, u.total_calls - 1, 1);
            log.write(&r, sizeof r);
        }
        log.close();
    }

    if (!o.program.empty())
        configured_copy(o);
    return 0;
}
