// GTUSER.BBS of any bytes: the caller's name is at most 30 characters,
// holds no NUL, and has one blank between first and last name (none when
// the ';' rule cut the last name off).
#include <cstddef>
#include <cstdint>
#include <string>

#include "run/caller_name.h"
#include "scratch.h"

using namespace zelk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        fuzz::scratch();  // drive F:
        return true;
    }();
    (void)ready;
    fuzz::put_file(fuzz::scratch_file("GTUSER.BBS"), data, size);
    CallerName read = read_caller_name(DosPath("F:\\"));
    ZELK_FUZZ_CHECK(read.opened);
    const std::string& name = read.name;
    ZELK_FUZZ_CHECK(name.size() <= caller_name_limit);
    ZELK_FUZZ_CHECK(name.find('\0') == std::string::npos);
    int blanks = 0;
    for (char c : name)
        blanks += c == ' ';
    ZELK_FUZZ_CHECK(blanks <= 1);
    return 0;
}
