// Nodes on two machines sharing one LAN folder on a real distributed file
// system: a GlusterFS volume with the README's settings, mounted by two
// clients, two nodes on each, every node's runs under its machine's own host
// name, each machine with its own copy of the program. The nodes' clocks
// cross midnight while they run. Every call a run counted is in exactly one
// day's list (yesterday's bulletin or today's log), the day turned once, no
// record is torn, and nothing is left in the folder but the board's files.
//
// Found by name: ctest -R GlusterSoak. It skips, saying why, where GlusterFS
// or FUSE is missing or the process cannot have namespaces of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <set>

#include "gluster_volume.h"
#include "reliability_day.h"

namespace zelk::test {
namespace {

// A child under a host name of its own, as a node on another machine.
ChildSetup named_host(const std::string& name)
{
    ChildSetup setup;
    setup.host_name = name;
    return setup;
}

constexpr int machines = 2, nodes_per_machine = 2, calls_per_node = 60;
// Calls of the first day, then of the second, on every node's clock.
constexpr int calls_before_midnight = calls_per_node / 2;

std::string first_name(int node) { return "N" + std::to_string(node + 1); }
std::string last_name(int call)
{
    char text[16];
    std::snprintf(text, sizeof text, "C%03d", call);
    return text;
}
std::string call_name(int node, int call) { return first_name(node) + " " + last_name(call); }

// The local (UTC) time of a node's call: four seconds apart, crossing
// midnight halfway.
std::string call_time(int call)
{
    int seconds = (call - calls_before_midnight) * 4;
    char text[32];
    if (seconds < 0) {
        int t = 86400 + seconds;
        std::snprintf(text, sizeof text, "2026-12-20 %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    } else {
        std::snprintf(text, sizeof text, "2026-12-21 %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    }
    return text;
}

struct Machine {
    Board program;  // this machine's copy, configured for the shared folder
    std::string lan;  // the LAN folder as this machine mounts it
    std::string host_name;
};

TEST(GlusterSoak, FourNodesOnTwoMachinesAcrossAChangeOfDayLoseNoCallAndTurnTheDayOnce)
{
    if (auto why = cannot_set_host_name())
        GTEST_SKIP() << *why;
    GlusterVolume volume;
    if (auto why = volume.start())
        GTEST_SKIP() << "no GlusterFS volume here: " << *why;
    ASSERT_EQ(GlusterVolume::mount_type(volume.mount_point(1)), "fuse.glusterfs");
    SteadyClock::time_point began = SteadyClock::now();

    std::vector<Machine> machine(machines);
    for (int m = 0; m < machines; ++m) {
        machine[m].lan = volume.mount_point(m + 1) + "/LAN";
        machine[m].host_name = "soak-machine-" + std::to_string(m + 1);
    }
    ASSERT_TRUE(std::filesystem::create_directory(machine[0].lan));

    // Every caller is a user who calls once: a counted call is one record.
    std::string users = user_record('1', {"SEED CALLER", "Seed Town", 1, 'A'});
    for (int node = 0; node < machines * nodes_per_machine; ++node)
        for (int call = 0; call < calls_per_node; ++call)
            users += user_record('1', {call_name(node, call), "Town", 1, 'A'});
    write_file(machine[0].lan + "/USER.NEW", users);
    ASSERT_EQ(std::rename((machine[0].lan + "/USER.NEW").c_str(), (machine[0].lan + "/USER.CTL").c_str()), 0);

    for (Machine& m : machine) {
        ConfigRecord cfg = default_config();
        cfg.last_run_day = stored_stamp(midnight_of(2026, 12, 19));
        cfg.ascii_bits = '7';
        // On the drive L:, which each machine maps onto its mount.
        std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "L:\\YESTER.ASC");
        std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "L:\\TODAY.ASC");
        m.program.install(cfg);
    }

    // Each node's BBS folder, on its machine's own disk.
    std::vector<std::unique_ptr<TempDir>> node_dir;
    auto machine_of = [](int node) { return node / nodes_per_machine; };
    for (int node = 0; node < machines * nodes_per_machine; ++node) {
        node_dir.push_back(std::make_unique<TempDir>());
        write_file(node_dir.back()->file("GT.CNF"),
                   "NAME=Node " + std::to_string(node + 1) + "\r\nLR=" + machine[machine_of(node)].lan + "/\r\n");
    }
    // One run of `node`'s caller at `when`: its exit code, its error lines.
    auto run = [&](int node, const std::string& when, std::string& err) -> int {
        const Machine& m = machine[machine_of(node)];
        ChildProgram program{m.program.program(),
                             {},
                             node_dir[node]->path(),
                             {{"GTPATH", node_dir[node]->path()},
                              {"ZELK_NOW", when},
                              {"TZ", "UTC"},
                              {"ZELK_DRIVE_L", m.lan},
                              {"ZELK_LOCK_WAIT", "60000"}}};
        std::string err_path = node_dir[node]->file("run.err");
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_t pid = start_child(named_host(m.host_name), program, null, err_fd);
        ::close(null);
        ::close(err_fd);
        if (pid < 0)
            return -1;
        std::optional<int> code = wait_for(pid, std::chrono::seconds(120));
        if (!code) {
            stop_child(pid);
            err = "did not end in 120 s";
            return -1;
        }
        err = read_file(err_path);
        return *code;
    };

    // The board's first day, before the nodes start: ZELK.DAY exists.
    write_file(node_dir[0]->file("GTUSER.BBS"), "1 SEED CALLER 2400\r\n");
    std::string seed_err;
    ASSERT_EQ(run(0, "2026-12-20 21:00:00", seed_err), 0) << seed_err;

    std::mutex results_lock;
    std::map<std::string, int> counted;  // name: the call's number on its node
    std::set<std::string> not_counted;
    std::vector<std::string> problems;
    std::vector<std::thread> threads;
    for (int node = 0; node < machines * nodes_per_machine; ++node)
        threads.emplace_back([&, node] {
            for (int call = 0; call < calls_per_node; ++call) {
                write_file(node_dir[node]->file("GTUSER.BBS"),
                           "1 " + first_name(node) + " " + last_name(call) + " 2400\r\n");
                std::string err;
                int code = run(node, call_time(call), err);
                std::lock_guard<std::mutex> hold(results_lock);
                if (code == 0) {
                    counted[call_name(node, call)] = call;
                } else {
                    not_counted.insert(call_name(node, call));
                    problems.push_back(call_name(node, call) + " ended " + std::to_string(code) + ": " + err);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    double seconds = std::chrono::duration<double>(SteadyClock::now() - began).count();
    std::cout << "GlusterSoak: " << machines * nodes_per_machine * calls_per_node + 1 << " calls in " << seconds
              << " s\n";

    // Read through the other client than the one that made the folder.
    const std::string lan = machine[1].lan;
    std::vector<std::string> yesterday = names_listed(read_file(lan + "/YESTER.ASC"));
    // The first day kept whole, and yesterday's bulletin listing it.
    std::vector<std::string> kept;
    for (const LoggedCaller& c : parse_log(read_file(lan + "/Z261220.OLD")))
        kept.push_back(c.name);
    EXPECT_EQ(kept, yesterday) << "yesterday's bulletin is not the kept day";
    std::string log_bytes = read_file(lan + "/ZELK.DAT");
    EXPECT_EQ(log_bytes.size() % 66, 0u) << "a record of the log is cut short";
    std::vector<std::string> today;
    for (const LoggedCaller& c : parse_log(log_bytes)) {
        today.push_back(c.name);
        EXPECT_EQ(c.calls_today, 1) << c.name;
        EXPECT_EQ(c.total_calls, 1) << c.name;
        EXPECT_EQ(c.city, "Town") << c.name;
    }
    std::map<std::string, std::vector<int>> lists_of;  // 0 yesterday, 1 today
    for (const std::string& name : yesterday)
        lists_of[name].push_back(0);
    for (const std::string& name : today)
        lists_of[name].push_back(1);

    // A call on a clock still before midnight may come after another node
    // turned the day: it counts into the new day, the board's. A call on a
    // clock past midnight is never in yesterday's list.
    EXPECT_EQ(lists_of["SEED CALLER"], std::vector<int>{0});
    int lost = 0;
    for (const auto& [who, call] : counted) {
        const std::vector<int>& in = lists_of[who];
        bool right = call < calls_before_midnight ? in.size() == 1 : in == std::vector<int>{1};
        if (!right && ++lost <= 10)
            ADD_FAILURE() << who << " (call " << call << ") is in " << in.size() << " lists"
                          << (in.empty() ? "" : in[0] == 0 ? ", yesterday's first" : ", today's first");
    }
    EXPECT_EQ(lost, 0) << "of " << counted.size() << " counted calls";
    for (const std::string& who : not_counted)
        EXPECT_TRUE(lists_of[who].empty()) << who << " was not counted but is listed";
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i)
        ADD_FAILURE() << problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " calls did not end with 0";

    // Turned once: yesterday's list is the first day's alone (a second turn
    // would have listed calls of the new day there, or none), and the board
    // is on the new day with nothing of a turn left to do.
    for (const std::string& name : yesterday) {
        auto found = counted.find(name);
        EXPECT_TRUE(name == "SEED CALLER" || (found != counted.end() && found->second < calls_before_midnight))
            << name << " is in yesterday's list";
    }
    std::string day = read_file(lan + "/ZELK.DAY");
    EXPECT_EQ(day.substr(0, day.find(' ')), stamp_text(midnight_of(2026, 12, 21))) << day;
    EXPECT_EQ(day.find("LIST"), std::string::npos) << day;
    EXPECT_EQ(day.find("EMPTY"), std::string::npos) << day;
    EXPECT_EQ(names_in(lan),
              (std::set<std::string>{"USER.CTL", "ZELK.DAT", "ZELK.DAY", "Z261220.OLD", "YESTER.ASC", "TODAY.ASC"}));
    for (const Machine& m : machine)
        for (const std::string& name : names_in(m.program.root()))
            EXPECT_EQ(name.find(".TMP"), std::string::npos) << "left beside the program: " << name;

    // --check, after the calls, names the volume's file system and points at
    // the README.
    ChildProgram check{machine[1].program.program(),
                       {"--check", "--json"},
                       node_dir[2]->path(),
                       {{"GTPATH", node_dir[2]->path()}, {"ZELK_DRIVE_L", machine[1].lan}, {"ZELK_NOW", "2026-12-21 12:00:00"}, {"TZ", "UTC"}}};
    RunResult checked = run_child(named_host(machine[1].host_name), check);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("{\"level\":\"warning\",\"item\":\"data folder\",\"path\":\"" +
                               machine[1].lan + "/\",\"message\":\"on a fuse.glusterfs file system (mounted at " +
                               volume.mount_point(2) + "):"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("see \\\"Nodes on several machines\\\" in the README"), std::string::npos)
        << checked.out;

    volume.stop();
    EXPECT_EQ(GlusterVolume::mount_type(volume.mount_point(1)), "");
}

}  // namespace
}  // namespace zelk::test
