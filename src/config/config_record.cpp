/*
 * Supplies the built-in settings and the one shared record that starts from them, and tests
 * whether a path is switched off.
 */
#include "config/config_record.h"

#include <cstring>

#include "dos/dos_text.h"

namespace zelk {

ConfigRecord default_config()
{
    ConfigRecord r;
    // Also clears the bytes behind each string's NUL, which are stored with the record.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.bbs_name, "Unknown BBS");
    std::strcpy(r.yesterday_ascii_path, "NONE");
    std::strcpy(r.yesterday_ansi_path, "NONE");
    std::strcpy(r.today_ascii_path, "NONE");
    std::strcpy(r.today_ansi_path, "NONE");
    r.min_access = 'z';
    std::strcpy(r.excluded_levels, "NONE");
    r.totals_box = 'Y';
    r.clear_screen = 'Y';
    r.ascii_bits = '8';
    r.gt_version = '1';
    for (int i = 0; i < 10; ++i)
        r.colors[i] = default_colors[i];
    r.last_run_day = 0;
    return r;
}

ConfigRecord& config()
{
    static ConfigRecord record = default_config();
    return record;
}

bool names_none(const char* text)
{
    static const char none[] = "NONE";
    for (int i = 0; i < 4; ++i) {
        // A shorter text fails at its NUL, before anything past it is read; "none.txt" passes.
        if (upper(text[i]) != none[i])
            return false;
    }
    return true;
}

}  // namespace zelk
