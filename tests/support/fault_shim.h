// The environment of a run whose file operation of one kind on one file
// fails (tests/shim/fault_shim.cpp, preloaded): "rename" (from or to the
// name), "unlink" or "write", the file's name, the errno name, and `after`
// for an operation that takes place but reports the failure.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace zelk::test {

inline std::map<std::string, std::optional<std::string>> with_fault(const std::string& operation,
                                                                    const std::string& name,
                                                                    const std::string& error, bool after = false)
{
    return {{"LD_PRELOAD", std::string(ZELK_FAULT_SHIM)},
            {"ZELK_FAULT", operation + ":" + name + ":" + error + (after ? ":after" : "")},
            // A sanitized program wants its runtime first; the shim does not mind.
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

}  // namespace zelk::test
