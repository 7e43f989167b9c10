#include "dos/environment_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/clock.h"
#include "dos/diagnostics.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"

extern char** environ;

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

}  // namespace

bool check_environment_settings()
{
    bool ok = true;
    if (const char* now = std::getenv("ZELK_NOW"); now && *now && !read_clock_setting(now)) {
        cannot_read("ZELK_NOW", now, "'YYYY-MM-DD HH:MM:SS' (a local date and time that exist) or '@SECONDS'");
        ok = false;
    }
    if (const char* wait = std::getenv("ZELK_LOCK_WAIT"); wait && *wait && !read_lock_wait_setting(wait)) {
        cannot_read("ZELK_LOCK_WAIT", wait, "whole milliseconds from 0 to 3600000");
        ok = false;
    }
    static constexpr std::string_view drive_prefix = "ZELK_DRIVE_";
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view setting(*entry);
        std::size_t equals = setting.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view name = setting.substr(0, equals), value = setting.substr(equals + 1);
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
