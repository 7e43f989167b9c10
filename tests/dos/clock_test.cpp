// Portable: built into the Windows test program too (tests/windows.cmake).
// ZELK_NOW's two forms and its range, read as the sysop writes them: a
// value in neither form is told apart from a time the day stamps cannot hold.
#include "dos/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "support/environment_variable.h"

namespace zelk {
namespace {

using test::reread_time_zone;
using test::set_variable;
using test::unset_variable;

// The cases are in UTC, whatever zone the tests run in.
struct InUtc {
    std::string before;
    bool had = false;
    InUtc()
    {
        if (const char* tz = std::getenv("TZ")) {
            had = true;
            before = tz;
        }
        set_variable("TZ", "UTC");
        reread_time_zone();
    }
    ~InUtc()
    {
        if (had)
            set_variable("TZ", before);
        else
            unset_variable("TZ");
        reread_time_zone();
    }
};

TEST(ClockSetting, EachValueIsATimeAWrongFormOrOutOfRange)
{
    InUtc utc;
    struct Case {
        const char* text;
        ClockSetting status;
        std::int64_t seconds;
    } cases[] = {
        {"1970-01-01 00:00:00", ClockSetting::read, 0},
        {"2026-03-02 20:00:00", ClockSetting::read, 1772481600},
        {"2038-01-19 03:14:08", ClockSetting::read, 2147483648},  // past the old signed end
        {"2039-01-01 00:00:00", ClockSetting::read, 2177452800},
        {"2106-02-07 06:28:15", ClockSetting::read, 4294967295},
        {"@0", ClockSetting::read, 0},
        {"@4294967295", ClockSetting::read, 4294967295},
        {"@0000000012", ClockSetting::read, 12},

        {"2106-02-07 06:28:16", ClockSetting::out_of_range, 0},
        {"2150-01-01 00:00:00", ClockSetting::out_of_range, 0},
        {"9999-12-31 23:59:59", ClockSetting::out_of_range, 0},
        {"1969-12-31 23:59:59", ClockSetting::out_of_range, 0},
        {"1969-12-31 23:59:58", ClockSetting::out_of_range, 0},
        {"0000-01-01 00:00:00", ClockSetting::out_of_range, 0},
        {"@4294967296", ClockSetting::out_of_range, 0},
        {"@99999999999999999999999", ClockSetting::out_of_range, 0},

        {"", ClockSetting::wrong_form, 0},
        {"@", ClockSetting::wrong_form, 0},
        {"@-5", ClockSetting::wrong_form, 0},
        {"@+5", ClockSetting::wrong_form, 0},
        {"@12x", ClockSetting::wrong_form, 0},
        {"@ 12", ClockSetting::wrong_form, 0},
        {"2026-03-02", ClockSetting::wrong_form, 0},
        {"2026-03-02 20:00:00 ", ClockSetting::wrong_form, 0},
        {"2026-3-02 20:00:00", ClockSetting::wrong_form, 0},
        {"2026-02-29 10:00:00", ClockSetting::wrong_form, 0},  // no such day
        {"2026-12-21 24:00:00", ClockSetting::wrong_form, 0},
        {"2150-13-01 00:00:00", ClockSetting::wrong_form, 0},  // no such month: the form, not the range
    };
    for (const Case& c : cases) {
        ClockReading r = read_clock_setting(c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        if (c.status == ClockSetting::read) {
            EXPECT_EQ(r.seconds, c.seconds) << c.text;
        }
    }
    EXPECT_EQ(read_clock_setting(nullptr).status, ClockSetting::wrong_form);
}

// The range is in UTC: a zone east of it reaches 2106-02-07 06:28:15 UTC at
// a later local hour, and the first second of 1970 UTC at a local hour past
// midnight.
TEST(ClockSetting, TheRangeIsTheSameInstantInEveryZone)
{
    InUtc utc;
    // One hour east, in the form both C libraries read (a zone's name is
    // for the zone database alone).
    set_variable("TZ", "CET-1");
    reread_time_zone();
    EXPECT_EQ(read_clock_setting("2106-02-07 07:28:15").status, ClockSetting::read);
    EXPECT_EQ(read_clock_setting("2106-02-07 07:28:15").seconds, 4294967295);
    EXPECT_EQ(read_clock_setting("2106-02-07 07:28:16").status, ClockSetting::out_of_range);
    EXPECT_EQ(read_clock_setting("1970-01-01 01:00:00").seconds, 0);
    EXPECT_EQ(read_clock_setting("1970-01-01 00:59:59").status, ClockSetting::out_of_range);
}

}  // namespace
}  // namespace zelk
