#include "dos/diagnostics.h"

#include <cstring>

#include "dos/dos_path.h"

namespace zelk {
namespace {
std::vector<std::string> held;
}

void diagnose(std::string_view text)
{
    std::string line = "zelk: ";
    line += text;
    held.push_back(std::move(line));
}

void diagnose_file(std::string_view what, std::string_view dos_path, int error)
{
    std::string text(what);
    text += ": ";
    std::string host = host_path(dos_path);
    text += host.empty() ? std::string(dos_path) : host;
    if (error != 0) {
        text += ": ";
        text += std::strerror(error);
    }
    diagnose(text);
}

std::vector<std::string> take_diagnostics()
{
    std::vector<std::string> lines;
    lines.swap(held);
    return lines;
}

}  // namespace zelk
