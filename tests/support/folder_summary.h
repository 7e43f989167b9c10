// What a folder holds, short enough to print when two differ: each file and
// folder under it with its mode, modification time, size and a hash of its
// bytes (folder_state() carries the bytes themselves).
#pragma once
#include <functional>
#include <map>
#include <string>

#include "support/board.h"

namespace zelk::test {

inline std::map<std::string, std::string> folder_summary(const std::string& dir)
{
    std::map<std::string, std::string> summary;
    for (const auto& [path, state] : folder_state(dir)) {
        // "mode mtime bytes": the bytes begin after the second blank.
        std::size_t first = state.find(' ');
        std::size_t second = state.find(' ', first + 1);
        std::string bytes = state.substr(second + 1);
        summary[path] = state.substr(0, second) + " " + std::to_string(bytes.size()) + " bytes, hash " +
                        std::to_string(std::hash<std::string>{}(bytes));
    }
    return summary;
}

}  // namespace zelk::test
