// One 66-byte record of the caller log ZELK.DAT, stored as held.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/config_record.h"

namespace zelk {

#pragma pack(push, 1)
struct CallerRecord {
    char name[31];   // at most 30 characters, then a NUL
    char city[31];
    std::int16_t total_calls;
    std::int16_t calls_today;
};
#pragma pack(pop)

static_assert(sizeof(CallerRecord) == 66);
static_assert(offsetof(CallerRecord, city) == 31);
static_assert(offsetof(CallerRecord, total_calls) == 62);
static_assert(offsetof(CallerRecord, calls_today) == 64);

inline constexpr const char* caller_log_name = "ZELK.DAT";

}  // namespace zelk
