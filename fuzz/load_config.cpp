// A program file of any bytes: load_config finds a stored record exactly
// when the file ends in the marker (any case, no NUL) and the 267 bytes of
// a record; the record read is those bytes; a save puts a record in place
// that the next load reads back, and keeps every other byte of the file.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "config/config_storage.h"
#include "scratch.h"
#include "window/program_exit.h"

using namespace zelk;

namespace {

bool marker_at_tail(const std::uint8_t* data, std::size_t size)
{
    if (size < 274)
        return false;
    const char* marker = "config!";
    for (int i = 0; i < 7; ++i) {
        char c = static_cast<char>(data[size - 274 + static_cast<std::size_t>(i)]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != marker[i])
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string program = fuzz::scratch_file("ZELK.EXE");
    fuzz::put_file(program, data, size);
    ::chmod(program.c_str(), 0755);

    LoadResult result{ConfigLoad::unreadable};
    int code = run_to_exit([&] { result = load_config(HostPath(program)); });
    ConfigRecord record = result.record;
    ZELK_FUZZ_CHECK(code == 0);
    bool stored = marker_at_tail(data, size);
    ZELK_FUZZ_CHECK(result.status == (stored ? ConfigLoad::stored : ConfigLoad::missing));
    ConfigRecord defaults = default_config();
    if (stored)
        ZELK_FUZZ_CHECK(std::memcmp(&record, data + size - sizeof record, sizeof record) == 0);
    else
        ZELK_FUZZ_CHECK(std::memcmp(&record, &defaults, sizeof record) == 0);

    // Saved back, with a change, and read again.
    record.last_run_day ^= 0x5A5A5A5A;
    ZELK_FUZZ_CHECK(save_config(record, HostPath(program)).ok);
    std::string after = fuzz::get_file(program);
    std::size_t kept = stored ? size - sizeof record : size;
    ZELK_FUZZ_CHECK(after.size() == (stored ? size : size + 275));
    ZELK_FUZZ_CHECK(std::memcmp(after.data(), data, kept) == 0);
    code = run_to_exit([&] { result = load_config(HostPath(program)); });
    const ConfigRecord& again = result.record;
    ZELK_FUZZ_CHECK(code == 0 && result.status == ConfigLoad::stored);
    ZELK_FUZZ_CHECK(std::memcmp(&again, &record, sizeof record) == 0);
    return 0;
}
