// The rules of a DOS text file, spelt out for expected bytes: every line
// ends in CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// The text as a DOS text file holds it: every line feed as CR LF.
inline std::string dos(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The text with its letters a-z made A-Z and every other byte left: a
// path as DOS spells it.
inline std::string ascii_upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A DOS text file's lines, split at its CR LF pairs.
inline std::vector<std::string> dos_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(bytes.substr(start, at - start));
    lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace zelk::test
