/*
 * Checks how a caller's access level decides whether the caller is included, and how names and
 * cities are read from a user record and compared. The filter tests build a record with
 * record_for, put the limits into a default configuration and compare the LookupResult. Both
 * record versions go through the same table, because they differ in how a level is compared: as a
 * signed byte in version 1, as an unsigned 32-bit number in version 2.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "run/user_lookup.h"
#include "support/board.h"

namespace zelk {
namespace {

using enum LookupResult;

// The version is needed twice: user_record lays the bytes out by it, and the code under test reads
// them by it. The built bytes must fit r.bytes, as memcpy does not check.
UserControlRecord record_for(char version, std::uint32_t level)
{
    UserControlRecord r;
    r.version = version;
    std::string bytes = test::user_record(version, {"JOHN SMITH", "Town", 1, level});
    std::memcpy(r.bytes, bytes.data(), bytes.size());
    return r;
}

// A level passes when its code is not above the minimum's: 'a' (0x61) passes 'z' (0x7A) but not
// 'M' (0x4D). In version 2 the letters are widened with their sign, so the exclusion 0xD8 becomes
// 0xFFFFFFD8 and matches that level, not 0xD8.
TEST(AccessFilter, MinimumLevelAndExclusionsInBothVersions)
{
    struct Case {
        char version;
        std::uint32_t level;
        char min_access;
        const char* excluded;
        LookupResult result;
    } cases[] = {
        {'1', 'a', 'z', "NONE", included},
        {'1', '{', 'z', "NONE", access_too_low},
        {'1', 'M', 'M', "NONE", included},
        {'1', 'N', 'M', "NONE", access_too_low},
        {'1', 'a', 'M', "NONE", access_too_low},
        {'1', 0xC1, 'z', "NONE", included},        // signed: 0xC1 is below 'z'
        {'1', 'A', static_cast<char>(0xC1), "NONE", access_too_low},
        {'1', 'X', 'z', "XY", excluded},
        {'1', 'x', 'z', "XY", included},           // case matters
        {'1', 'X', 'z', "none", included},
        {'1', 'N', 'z', "NONEX", included},         // any text beginning with NONE
        {'1', '{', 'z', "{", access_too_low},       // both: too low wins
        {'2', 0x41, 'B', "NONE", included},
        {'2', 0x43, 'B', "NONE", access_too_low},
        {'2', 0x141, 'z', "NONE", access_too_low},  // 32-bit level above the letter's code
        {'2', 0xC1, 'z', "NONE", access_too_low},   // unsigned in version 2
        {'2', 0xFFFFFFC1, static_cast<char>(0xC1), "NONE", included},  // min widened with its sign
        {'2', 0xFFFFFFD8, 'z', static_cast<const char*>("\xD8"), access_too_low},
        {'2', 0xFFFFFFD8, static_cast<char>(0xFF), "\xD8", excluded},  // exclusion widened with its sign
        {'2', 0xD8, static_cast<char>(0xFF), "\xD8", included},
    };
    for (const Case& c : cases) {
        ConfigRecord cfg = default_config();
        // The configuration must name the same version as the record built below.
        cfg.gt_version = c.version;
        cfg.min_access = c.min_access;
        std::strcpy(cfg.excluded_levels, c.excluded);
        EXPECT_EQ(access_filter(record_for(c.version, c.level), cfg), c.result)
            << "version " << c.version << " level " << c.level << " min " << int(c.min_access) << " excluded "
            << c.excluded;
    }
}

TEST(AccessFilter, UnterminatedExclusionsStopAtTheirField)
{
    ConfigRecord cfg = default_config();
    // Without a NUL in the field, its size alone can end the scan; 'Q' shows that the field itself
    // is still searched.
    std::memset(cfg.excluded_levels, 'Q', sizeof cfg.excluded_levels);
    cfg.totals_box = 'X';  // the byte after the field must not count as a level
    EXPECT_EQ(access_filter(record_for('1', 'X'), cfg), included);
    EXPECT_EQ(access_filter(record_for('1', 'Q'), cfg), excluded);
}

TEST(UserFields, NamesAndCitiesWithoutANulStopAtTheRecordsEnd)
{
    UserControlRecord r;
    r.version = '1';
    std::memset(r.bytes, 'C', sizeof r.bytes);
    // The city starts at offset 71 of a 176-byte record in version 1, which leaves 105 characters,
    // and at 104 of 512 in version 2, which leaves 408.
    EXPECT_EQ(user_city(r).size(), 176u - 71u);
    EXPECT_EQ(user_name(r).size(), 175u);
    r.version = '2';
    EXPECT_EQ(user_city(r).size(), 512u - 104u);
}

TEST(SameName, IgnoresCaseOverAtMost31Characters)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"JOHN SMITH", "John Smith", true},
        {"JOHN SMITH", "JOHN SMITHERS", false},
        {"JOHN", "JOHN ", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEX", "abcdefghijklmnopqrstuvwxyzabcdeY", true},  // 32nd differs
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDX", "abcdefghijklmnopqrstuvwxyzabcdY", false},
        {"", "", true},
    };
    // The fourth pair has 32 characters and differs in the last, beyond the limit; the fifth has
    // 31 and differs within it.
    for (const Case& c : cases)
        EXPECT_EQ(same_name(c.a, std::strlen(c.a), c.b, std::strlen(c.b)), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace zelk
