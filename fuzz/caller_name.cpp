// GTUSER.BBS of any bytes: the caller's name is at most 30 characters,
// terminated within its 32-byte buffer, with one blank between first and
// last name (none when the ';' rule cut the last name off).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "run/bbs_environment.h"
#include "run/caller_name.h"
#include "scratch.h"
#include "window/program_exit.h"

using namespace zelk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        fuzz::scratch();  // drive F:
        bbs_environment().gt_dir = "F:\\";
        return true;
    }();
    (void)ready;
    fuzz::put_file(fuzz::scratch_file("GTUSER.BBS"), data, size);
    // Canaries after the name, so that a write past its end shows even where
    // the sanitizer sees the whole array.
    struct {
        char name[caller_name_size];
        char canary[8];
    } buffer;
    std::memset(&buffer, 0x5A, sizeof buffer);
    int code = run_to_exit([&] { read_caller_name(buffer.name); });
    ZELK_FUZZ_CHECK(code == 0);
    for (char c : buffer.canary)
        ZELK_FUZZ_CHECK(c == 0x5A);
    std::size_t length = ::strnlen(buffer.name, sizeof buffer.name);
    ZELK_FUZZ_CHECK(length <= 30);
    int blanks = 0;
    for (std::size_t i = 0; i < length; ++i)
        blanks += buffer.name[i] == ' ';
    ZELK_FUZZ_CHECK(blanks <= 1);
    return 0;
}
