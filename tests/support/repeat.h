// Expected texts are spelled out as runs: a rule of 78 "═", 12 blanks.
#pragma once
#include <string>
#include <string_view>

namespace zelk::test {

// n copies of `piece` (none when n <= 0).
inline std::string rep(std::string_view piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

}  // namespace zelk::test
