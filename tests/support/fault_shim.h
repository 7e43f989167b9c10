// Running the built program with chosen file operations made to fail (the
// preloaded library of fault_shim.c).
//
//   FaultShim shim(board.root());             // counts only the board's files
//   board.run({}, shim.counting());           // how many calls of each kind
//   for (const auto& [kind, count] : shim.report().counts)
//       for (unsigned long n = 1; n <= count; ++n)
//           board.run({}, shim.failing(kind, n, "EIO"));  // the n-th fails
//
// Each environment comes with its own fresh report file, read by report().
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zelk::test {

// What a run under the shim did.
struct FaultReport {
    std::map<std::string, unsigned long> counts;  // calls of each kind on the board's files
    struct Injected {
        std::string kind;
        unsigned long call = 0;
        std::string error;  // EIO, ...
        std::string path;
    };
    std::vector<Injected> injected;  // the failures that were made, in order
};

using RunEnvironment = std::map<std::string, std::optional<std::string>>;

class FaultShim {
public:
    // Only operations on files under `root` are counted and made to fail.
    explicit FaultShim(std::string root);

    // The environment of a run that fails nothing and counts its calls.
    RunEnvironment counting(RunEnvironment env = {});
    // ... whose `call`-th operation of `kind` fails with `error`; with
    // `done`, it takes place and reports the error all the same.
    RunEnvironment failing(const std::string& kind, unsigned long call, const std::string& error,
                           RunEnvironment env = {}, bool done = false);
    // ... with a ZELK_FAULT list as fault_shim.c describes it.
    RunEnvironment with_rules(const std::string& rules, RunEnvironment env = {});

    // The report of the last run given one of these environments.
    FaultReport report() const;
    // Its counted calls, a line each: "KIND N PATH".
    std::string trace() const;

    // The kinds fault_shim.c knows, in its order.
    static const std::vector<std::string>& kinds();

private:
    std::string root_;
    TempDir reports_;
    int runs_ = 0;
    std::string report_path_;
    std::string trace_path_;
};

// The shim's file, built with the tests.
const char* fault_shim_library();

// The environment of a run that fails as the ZELK_FAULT list `rules` says
// (fault_shim.c describes it), counting nothing.
inline RunEnvironment with_fault_rules(const std::string& rules)
{
    return {{"LD_PRELOAD", std::string(fault_shim_library())},
            {"ZELK_FAULT", rules},
            // A sanitized program wants its runtime first; the shim does not mind.
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

// The environment of a run whose every `operation` ("rename", "unlink",
// "write", ...) on a file named `name` fails with `error`; for a rename, the
// file moved or the name it takes. `after`: the operation takes place and
// reports the failure all the same.
inline RunEnvironment with_fault(const std::string& operation, const std::string& name, const std::string& error,
                                 bool after = false)
{
    return with_fault_rules(operation + "@" + name + ":*:" + error + (after ? ":done" : ""));
}

}  // namespace zelk::test
