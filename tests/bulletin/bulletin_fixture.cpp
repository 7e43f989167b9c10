/*
 * Builds what the tests feed in and compare: a board that maps drive B: through an environment
 * variable for as long as it lives, raw log records, text with CR LF line ends and its split back
 * into lines.
 */
#include "bulletin_fixture.h"

#include <filesystem>

#include <cstdlib>

#include "config/config_record.h"

namespace zelk::test {

Board::Board() : config(default_config()) { ::setenv("ZELK_DRIVE_B", dir.path().c_str(), 1); }

Board::~Board() { ::unsetenv("ZELK_DRIVE_B"); }

std::string caller(std::string_view name, std::string_view city, std::int16_t total_calls,
                   std::int16_t calls_today)
{
    std::string r(name);
    // Pads with NULs or cuts to 31 bytes, so a name of 31 letters ends up without a NUL.
    r.resize(31, '\0');
    std::string c(city);
    c.resize(31, '\0');
    r += c;
    auto word = [&](std::int16_t v) {
        auto u = static_cast<std::uint16_t>(v);
        // Low byte first: 258 is stored as 02 01.
        r += static_cast<char>(u & 0xFF);
        r += static_cast<char>(u >> 8);
    };
    word(total_calls);
    word(calls_today);
    return r;
}

std::string dos(std::string_view text)
{
    std::string r;
    for (char c : text) {
        if (c == '\n')
            r += '\r';
        r += c;
    }
    return r;
}

std::set<std::string> names_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> dos_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(bytes.substr(start, at - start));
    // The rest after the last CR LF is kept even when empty.
    lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace zelk::test
