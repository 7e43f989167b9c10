/*
 * Tests the values of the program's environment variables and turns each bad one into a diagnostic
 * line, and also supplies the number of kept days. The check and the code that later uses a value
 * share one reader for the lock wait and for the kept days, so what passes here is what the run
 * will take. A refused value is sorted into wrong form or out of range, and the line is worded to
 * match. Nothing is stored between calls: the environment is read anew each time.
 */
#include "dos/environment_settings.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dos/clock.h"
#include "dos/diagnostics.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "dos/host_system.h"

namespace zelk {
namespace {

void cannot_read(std::string_view name, std::string_view value, std::string_view form)
{
    std::string text(name);
    text += "='";
    text += value;
    text += "' cannot be read; the form is ";
    text += form;
    diagnose(text);
}

// A value in the right form that the setting cannot take: the range is what
// the sysop needs to hear, not the form again.
void out_of_range(std::string_view name, std::string_view value, std::string_view range)
{
    std::string text(name);
    text += "='";
    text += value;
    text += "' is out of range; it takes ";
    text += range;
    diagnose(text);
}

// False for an empty text, and for a sign, a blank or a decimal point, so "-1" and "1.5" are told
// as a wrong form, not as out of range.
bool only_digits(const char* text)
{
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// ZELK_KEEP_DAYS as given: digits for 0 to most_kept_days.
std::optional<int> read_kept_days(const char* text)
{
    // Five characters are as many as 36600 has, so atoi never meets a number too large for an int:
    // "99999" gets through here and fails the range test below.
    if (!only_digits(text) || std::strlen(text) > 5)
        return std::nullopt;
    int days = std::atoi(text);
    if (days > most_kept_days)
        return std::nullopt;
    return days;
}

}  // namespace

int kept_days_setting()
{
    const char* text = std::getenv("ZELK_KEEP_DAYS");
    if (!text || !*text)
        return default_kept_days;
    // A refused value gives the default without a word here; the diagnostic comes from
    // check_environment_settings().
    return read_kept_days(text).value_or(default_kept_days);
}

bool check_environment_settings()
{
    // Only ever turned to false, with no early return, so one run names every bad setting.
    bool ok = true;
    if (const char* now = std::getenv("ZELK_NOW"); now && *now) {
        switch (read_clock_setting(now).status) {
        case ClockSetting::read:
            break;
        case ClockSetting::wrong_form:
            cannot_read("ZELK_NOW", now, "'YYYY-MM-DD HH:MM:SS' (a local date and time that exist) or '@SECONDS'");
            ok = false;
            break;
        case ClockSetting::out_of_range:
            out_of_range("ZELK_NOW", now,
                         "1970-01-01 00:00:00 to 2106-02-07 06:28:15 UTC ('@0' to '@4294967295')");
            ok = false;
            break;
        }
    }
    if (const char* wait = std::getenv("ZELK_LOCK_WAIT"); wait && *wait && !read_lock_wait_setting(wait)) {
        // Digits that are not taken can only be too many milliseconds.
        if (only_digits(wait))
            out_of_range("ZELK_LOCK_WAIT", wait, "0 to 3600000 milliseconds");
        else
            cannot_read("ZELK_LOCK_WAIT", wait, "whole milliseconds from 0 to 3600000");
        ok = false;
    }
    if (const char* keep = std::getenv("ZELK_KEEP_DAYS"); keep && *keep && !read_kept_days(keep)) {
        if (only_digits(keep))
            out_of_range("ZELK_KEEP_DAYS", keep, "0 to " + std::to_string(most_kept_days) + " days");
        else
            cannot_read("ZELK_KEEP_DAYS", keep, "whole days from 0 to " + std::to_string(most_kept_days));
        ok = false;
    }
    static constexpr std::string_view drive_prefix = "ZELK_DRIVE_";
    // Where drives are the system's own, the settings are never read.
    for (const std::string& entry : drive_table_in_use() ? host::environment_entries() : std::vector<std::string>{}) {
        std::string_view setting(entry);
        std::size_t equals = setting.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view name = setting.substr(0, equals), value = setting.substr(equals + 1);
        // Exactly one character may follow the prefix: "ZELK_DRIVE_C" is looked at,
        // "ZELK_DRIVE_CD" is passed over.
        if (name.size() != drive_prefix.size() + 1 || name.substr(0, drive_prefix.size()) != drive_prefix)
            continue;
        char letter = name.back();
        if (letter < 'A' || letter > 'Z' || value.empty() || drive_setting_ok(value))
            continue;
        cannot_read(name, value, "a host folder from the root, such as /srv/bbs/c");
        ok = false;
    }
    return ok;
}

}  // namespace zelk
