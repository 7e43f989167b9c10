// The user control record and the access filter, from any bytes: one byte
// picks the BBS version, 267 are the ConfigRecord, the rest the user control
// file. Fields are read within the record, the filter gives one of its three
// answers, names match themselves in any case, and the lookup finds the
// first record by the name it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/config_record.h"
#include "run/bbs_environment.h"
#include "run/user_lookup.h"
#include "scratch.h"
#include "window/program_exit.h"

using namespace zelk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        fuzz::scratch();  // drive F:
        return true;
    }();
    (void)ready;
    if (size < 1 + sizeof(ConfigRecord))
        return 0;
    const char version = data[0] & 1 ? '2' : '1';
    ConfigRecord cfg;
    std::memcpy(&cfg, data + 1, sizeof cfg);
    cfg.gt_version = version;
    const std::uint8_t* file = data + 1 + sizeof cfg;
    const std::size_t file_size = size - 1 - sizeof cfg;

    UserControlRecord record;
    record.version = version;
    std::size_t record_size = user_record_size(version);
    std::memcpy(record.bytes, file, std::min(file_size, record_size));

    std::string name = user_name(record);
    std::string city = user_city(record);
    ZELK_FUZZ_CHECK(name.size() < record_size && city.size() < record_size);
    ZELK_FUZZ_CHECK(name.find('\0') == std::string::npos && city.find('\0') == std::string::npos);
    (void)user_total_calls(record);
    ZELK_FUZZ_CHECK(static_cast<std::uint32_t>(static_cast<unsigned char>(user_access_letter(record))) ==
                    (user_access_level(record) & 0xFF));
    if (version == '1')
        ZELK_FUZZ_CHECK(user_total_calls(record) <= 0xFFFF && user_access_level(record) <= 0xFF);

    LookupResult result = access_filter(record, cfg);
    ZELK_FUZZ_CHECK(result == LookupResult::included || result == LookupResult::access_too_low ||
                    result == LookupResult::excluded);

    ZELK_FUZZ_CHECK(same_name(name.data(), name.size(), name.data(), name.size()));
    std::string other_case = name;
    for (char& c : other_case)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    ZELK_FUZZ_CHECK(same_name(name.data(), name.size(), other_case.data(), other_case.size()));

    // The lookup over the whole file: the caller named as the first whole
    // record names itself is found there, with the filter's answer.
    fuzz::put_file(fuzz::scratch_file(user_control_file_name(version)), file, file_size);
    std::string caller = name.substr(0, 30);
    UserLookup user = look_up_user(DosPath("F:\\"), cfg, caller.c_str());
    LookupResult looked = user.result;
    const UserControlRecord& found = user.record;
    if (file_size >= record_size && name.size() <= 30) {
        ZELK_FUZZ_CHECK(looked == result);
        ZELK_FUZZ_CHECK(same_name(user_name(found).c_str(), user_name(found).size(), caller.c_str(), caller.size()));
    }
    if (file_size < record_size)
        ZELK_FUZZ_CHECK(looked == LookupResult::not_found);
    return 0;
}
