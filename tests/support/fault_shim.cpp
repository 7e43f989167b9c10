/*
 * Builds the environment that loads the fault shim into a program's run, and reads back what the
 * shim logged. counting() and failing() both go through with_rules(), which picks new report and
 * trace paths and keeps them in the object. report() and trace() read only those latest paths, so
 * call them after the run and before making the next environment.
 */
#include "support/fault_shim.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace zelk::test {

FaultShim::FaultShim(std::string root) : root_(std::move(root)) {}

const char* fault_shim_library() { return ZELK_FAULT_SHIM; }

const std::vector<std::string>& FaultShim::kinds()
{
    static const std::vector<std::string> all{"open",  "read",      "write",     "rename", "unlink",
                                              "link",  "fsync",     "fdatasync", "ftruncate", "close",
                                              "fchmod", "fchown",   "futimens",  "sync_file_range", "lock"};
    return all;
}

RunEnvironment FaultShim::with_rules(const std::string& rules, RunEnvironment env)
{
    // The number rises here and is reused for the trace: report1 goes with trace1. The shim
    // appends, so a reused name would mix runs.
    report_path_ = reports_.file("report" + std::to_string(++runs_));
    trace_path_ = reports_.file("trace" + std::to_string(runs_));
    env["LD_PRELOAD"] = fault_shim_library();
    // A sanitized program wants its runtime first among the libraries; the
    // shim makes raw system calls and needs nothing of it.
    std::string asan = "verify_asan_link_order=0";
    // Options already set stay in front: detect_leaks=0 becomes
    // detect_leaks=0:verify_asan_link_order=0.
    if (const char* given = std::getenv("ASAN_OPTIONS"); given && *given)
        asan = std::string(given) + ":" + asan;
    env["ASAN_OPTIONS"] = asan;
    env["ZELK_FAULT"] = rules;
    env["ZELK_FAULT_ROOT"] = root_;
    env["ZELK_FAULT_REPORT"] = report_path_;
    env["ZELK_FAULT_TRACE"] = trace_path_;
    return env;
}

RunEnvironment FaultShim::counting(RunEnvironment env) { return with_rules("", std::move(env)); }

RunEnvironment FaultShim::failing(const std::string& kind, unsigned long call, const std::string& error,
                                  RunEnvironment env, bool done)
{
    // For example, write, 3 and EIO with done give write:3:EIO:done.
    std::string rule = kind + ":" + std::to_string(call) + ":" + error + (done ? ":done" : "");
    return with_rules(rule, std::move(env));
}

std::string FaultShim::trace() const
{
    std::ifstream in(trace_path_);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

FaultReport FaultShim::report() const
{
    FaultReport out;
    std::ifstream in(report_path_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "count") {
            std::string kind;
            unsigned long n = 0;
            words >> kind >> n;
            // Several processes may append count lines for one kind; 3 and 4 add up to 7.
            out.counts[kind] += n;
        } else if (what == "injected") {
            FaultReport::Injected hit;
            words >> hit.kind >> hit.call >> hit.error;
            // The path is the rest of the line, so blanks inside it survive.
            std::getline(words >> std::ws, hit.path);
            out.injected.push_back(hit);
        }
    }
    return out;
}

}  // namespace zelk::test
