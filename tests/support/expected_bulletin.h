// Yesterday's 7-bit ASCII bulletin of a board with the built-in settings
// (BBS name "Unknown BBS", totals box on), spelt out line by line from the
// layout, for tests that check what a change of day published.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/dos_text.h"
#include "support/repeat.h"

namespace zelk::test {

struct ListedCaller {
    std::string name;
    std::string city;
    int calls_today;
    int total_calls;
};

inline std::string yesterday_ascii7(const std::vector<ListedCaller>& callers)
{
    const std::string m(21, ' ');  // "Yesterdays Callers At Unknown BBS": L = 33
    std::string text = "\n" + m + "+-" + rep("-", 33) + "-+\n" + m + "| Yesterdays Callers At Unknown BBS |\n" + m +
                       "+-" + rep("-", 33) + "-+\n\n" + "  +" + rep("-", 73) + "+\n" +
                       "  |      Callers Log-in                   Calling                Times On   |\n"
                       "  |           Name                         From                Today  Total |\n"
                       "  |" + rep("-", 73) + "|\n";
    int total = 0;
    for (const ListedCaller& c : callers) {
        char row[160];
        std::snprintf(row, sizeof row, "  | %-28s| %-28s| %4d | %4d |\n", c.name.c_str(), c.city.c_str(),
                      c.calls_today, c.total_calls);
        text += row;
        total += c.calls_today;
    }
    text += "  +" + rep("-", 73) + "+\n";  // yesterday's: the totals box follows at once
    std::string totals = "Total Calls Yesterday " + std::to_string(total);
    int length = static_cast<int>(totals.size());
    std::string t(static_cast<std::size_t>(37 - length / 2), ' ');
    text += t + "+-" + rep("-", length) + "-+\n" + t + "| " + totals + " |\n" + t + "+-" + rep("-", length) + "-+\n\n";
    return dos(text);
}

inline std::string yesterday_no_data_ascii7()
{
    const std::string blank = "\t\t|" + rep(" ", 39) + "|\n";
    return dos("\n\n\n\t\t+" + rep("-", 39) + "+\n" + blank + "\t\t|        No Data Currently On File      |\n" + blank +
               "\t\t|          For Yesterdays Callers       |\n" + blank + "\t\t+" + rep("-", 39) + "+\n\n\n");
}

// The callers' names listed in a 7-bit ASCII bulletin, in its order.
inline std::vector<std::string> names_listed(const std::string& bulletin)
{
    std::vector<std::string> names;
    for (const std::string& line : dos_lines(bulletin)) {
        // A row: "  | " name padded to 28, "| " city padded to 28, "|" ...
        if (line.size() < 4 + 28 + 1 || line.compare(0, 4, "  | ") != 0)
            continue;
        std::size_t bar = line.find('|', 4);
        if (bar == std::string::npos || line.find('|', bar + 1) == std::string::npos)
            continue;
        std::string name = line.substr(4, bar - 4);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

}  // namespace zelk::test
