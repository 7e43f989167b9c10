// Upper case as DOS has it: file names, drive letters and the BBS's own
// words ("NONE", the user file's names) are compared and kept in upper case,
// the letters a to z only. A letter of the code page's upper half stays as
// it is, as DOS left it, and so does every byte of the user file's names.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names as DOS compares them: the letters a to z in either case.
inline bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

inline void upper_case(std::string& text)
{
    for (char& c : text)
        c = upper(c);
}

inline void upper_case(char* text)
{
    for (; *text; ++text)
        *text = upper(*text);
}

}  // namespace zelk
