// The 267-byte configuration record kept at the tail of the program file.
// The stored form is this image byte for byte, numbers little-endian.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace zelk {

static_assert(std::endian::native == std::endian::little,
              "ConfigRecord and CallerRecord are stored as they are held in memory");

#pragma pack(push, 1)
struct ConfigRecord {
    char bbs_name[37];
    char yesterday_ascii_path[41];
    char yesterday_ansi_path[41];
    char today_ascii_path[41];
    char today_ansi_path[41];
    char min_access;
    char excluded_levels[37];
    char totals_box;
    char clear_screen;
    char ascii_bits;
    char gt_version;
    std::int16_t colors[10];
    std::int32_t last_run_day;
};
#pragma pack(pop)

static_assert(sizeof(ConfigRecord) == 267);
static_assert(offsetof(ConfigRecord, yesterday_ascii_path) == 37);
static_assert(offsetof(ConfigRecord, yesterday_ansi_path) == 78);
static_assert(offsetof(ConfigRecord, today_ascii_path) == 119);
static_assert(offsetof(ConfigRecord, today_ansi_path) == 160);
static_assert(offsetof(ConfigRecord, min_access) == 201);
static_assert(offsetof(ConfigRecord, excluded_levels) == 202);
static_assert(offsetof(ConfigRecord, totals_box) == 239);
static_assert(offsetof(ConfigRecord, clear_screen) == 240);
static_assert(offsetof(ConfigRecord, ascii_bits) == 241);
static_assert(offsetof(ConfigRecord, gt_version) == 242);
static_assert(offsetof(ConfigRecord, colors) == 243);
static_assert(offsetof(ConfigRecord, last_run_day) == 263);

// Colour slots, in the order of the record and of the keys F1 to F10.
enum ColorSlot : int {
    slot_headr = 0,
    slot_bbs_name = 1,
    slot_subject = 2,
    slot_user = 3,
    slot_home = 4,
    slot_calls = 5,
    slot_border = 6,
    slot_shadow = 7,
    slot_bkgnd1 = 8,
    slot_bkgnd2 = 9,
};

inline constexpr std::int16_t default_colors[10] = {0, 15, 1, 4, 15, 14, 0, 8, 7, 1};

// The built-in record of a newly installed copy.
ConfigRecord default_config();

// The process-wide record: defaults until load_config overwrites it. One per
// process because a start loads one program file, and the configuration
// screen, the daily run and the bulletins all work on what it holds.
ConfigRecord& config();

// "NONE" in its first four characters, in any case: that file is not used.
bool names_none(const char* text);

}  // namespace zelk
