/*
 * Names, finds and prunes the files that each hold one day's callers. The date lives only in the
 * file name, with a two-digit year, so reading a name back needs a nearby date to settle the
 * century. Pruning relies on the oldest-first order of the search and removes files by the
 * spelling found in the folder.
 */
#include "run/kept_days.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/dos_text.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"

namespace zelk {
namespace {

std::string dated_name(Date day, const char* extension)
{
    // Value 20261221 splits into 26, 12 and 21, giving Z261221 and the extension.
    char name[16];
    std::snprintf(name, sizeof name, "Z%02d%02d%02d.%s", day.value / 10000 % 100, day.value / 100 % 100,
                  day.value % 100, extension);
    return name;
}

// The data folder, opened to read its names and to remove in it.
WritePlace open_data_folder(const DosPath& data_dir)
{
    // The date is arbitrary: the path needs some file name, but only its folder is used.
    return find_write_place(host_path(data_dir.file(kept_day_name(Date{20000101}))));
}

}  // namespace

std::string kept_day_name(Date day) { return dated_name(day, "OLD"); }

std::string ahead_day_name(Date day) { return dated_name(day, "AHD"); }

std::optional<Date> kept_day_of_name(std::string_view name, Date near)
{
    if (name.size() != 11 || name[7] != '.')
        return std::nullopt;
    std::string upper(name);
    upper_case(upper);
    if (upper[0] != 'Z' || upper.substr(8) != "OLD")
        return std::nullopt;
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        char c = name[1 + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return std::nullopt;
        digits[i] = c - '0';
    }
    int yy = digits[0] * 10 + digits[1], mm = digits[2] * 10 + digits[3], dd = digits[4] * 10 + digits[5];
    int century = near.value / 10000 / 100 * 100;
    std::optional<Date> best;
    // With `near` in 2026 the bases are 1900, 2000 and 2100, so year 99 becomes 1999, 27 years off
    // rather than 73. Centuries in which the text is no date are skipped, and none fitting gives
    // nullopt.
    for (int base : {century - 100, century, century + 100}) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", base + yy, mm, dd);
        std::optional<Date> date = date_of_text(text);
        if (date && (!best || std::abs(days_between(near, *date)) < std::abs(days_between(near, *best))))
            best = date;
    }
    return best;
}

KeptDays find_kept_days(const DosPath& data_dir, Date today)
{
    KeptDays out;
    WritePlace folder = open_data_folder(data_dir);
    if (!folder.ok()) {
        out.error = folder.error;
        return out;
    }
    // An error here can leave days already collected in the list, so callers must check `error`
    // before trusting it as complete.
    out.error = host::for_each_name(folder.dir.get(), [&](const char* name) {
        if (std::optional<Date> day = kept_day_of_name(name, today))
            out.days.push_back(KeptDay{*day, name});
    }).error;
    std::sort(out.days.begin(), out.days.end(),
              [](const KeptDay& a, const KeptDay& b) { return a.day < b.day || (a.day == b.day && a.name < b.name); });
    return out;
}

bool day_is_kept(const DosPath& data_dir, Date day)
{
    return host::name_exists(host_path(data_dir.file(kept_day_name(day))));
}

void prune_kept_days(const DosPath& data_dir, Date today, int keep_days)
{
    KeptDays kept = find_kept_days(data_dir, today);
    if (kept.error != 0)
        return;  // the folder was just written in: the next turn tries again
    // This day itself stays: 31 days before 2026-12-31 is 2026-11-30, so 2026-11-29 is the newest
    // removed.
    Date oldest_kept = date_after(today, -keep_days);
    WritePlace folder = open_data_folder(data_dir);
    if (!folder.ok())
        return;
    for (const KeptDay& day : kept.days) {
        if (day.day >= oldest_kept)
            break;
        // ENOENT means the file is already gone, which is the result wanted; other errors are told
        // and the loop goes on.
        if (int error = host::remove_in(folder.dir.get(), day.name).error; error != 0 && error != ENOENT)
            diagnose_file("a kept day older than the days kept could not be removed; the next change of day tries "
                          "again",
                          data_dir.file(day.name), error);
    }
}

}  // namespace zelk
