#include "run/caller_log.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "bulletin/caller_record.h"
#include "dos/dos_file.h"
#include "run/bbs_environment.h"
#include "window/program_exit.h"
#include "window/text_window.h"
#include "window/window_text.h"

namespace zelk {
namespace {

constexpr off_t record_size = sizeof(CallerRecord);

[[noreturn]] void cannot_open(const std::string& path, TextWindow& status)
{
    text_window_clear(status);
    text_window_set_colors(status, 4, 15);
    text_window_write(status, 202, 1, 4, 14, "Unable to Open");
    text_window_write(status, 202, 3, 4, 14, path.c_str());
    end_program(1);
}

void copy_text(char (&field)[31], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 30));
}

}  // namespace

LogOutcome update_caller_log(const char* caller_name, const UserControlRecord& user, TextWindow& status)
{
    std::string path = data_dir() + caller_log_name;
    int fd = dos_open_read_write(path);
    if (fd < 0)
        cannot_open(path, status);

    // The log holds only the low 16 bits of the BBS's count; comparing those
    // is exact for every count.
    const auto count = static_cast<std::uint16_t>(user_total_calls(user) & 0xFFFF);
    std::size_t caller_length = ::strnlen(caller_name, 31);

    constexpr std::size_t per_block = 512;
    static CallerRecord block[per_block];
    off_t offset = 0;
    for (;;) {
        std::size_t got = read_fully(fd, block, sizeof block);
        std::size_t whole = got / sizeof(CallerRecord);
        for (std::size_t i = 0; i < whole; ++i) {
            CallerRecord& record = block[i];
            if (!same_name(record.name, sizeof record.name, caller_name, caller_length))
                continue;
            if (static_cast<std::uint16_t>(record.total_calls) == count) {
                ::close(fd);
                return LogOutcome::incomplete_logon;
            }
            record.total_calls = static_cast<std::int16_t>(count);
            record.calls_today = static_cast<std::int16_t>(record.calls_today + 1);
            off_t at = offset + static_cast<off_t>(i) * record_size;
            ::pwrite(fd, &record, sizeof record, at);
            ::close(fd);
            return LogOutcome::logged;
        }
        offset += static_cast<off_t>(whole) * record_size;
        if (got < sizeof block)
            break;
    }

    // A new caller of the day goes at the last whole-record boundary, so a
    // record left short by a crash is replaced and the file is aligned again.
    CallerRecord record;
    std::memset(&record, 0, sizeof record);
    copy_text(record.name, caller_name);
    copy_text(record.city, user_city(user));
    record.total_calls = static_cast<std::int16_t>(count);
    record.calls_today = 1;
    ::pwrite(fd, &record, sizeof record, offset);
    ::close(fd);
    return LogOutcome::logged;
}

}  // namespace zelk
