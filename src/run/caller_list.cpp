#include "run/caller_list.h"
#include "dos/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "bulletin/caller_log_reader.h"
#include "config/config_storage.h"
#include "dos/clock.h"
#include "dos/day_stamp.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "dos/unique_fd.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/machine_name.h"
#include "run/bbs_environment.h"
#include "run/board_day.h"
#include "run/day_outlook.h"
#include "run/file_failure.h"
#include "run/json_text.h"
#include "run/kept_days.h"
#include "window/cp437.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

// A text field of the record: up to its NUL, or all 31 bytes without one.
std::string_view field_text(const char (&field)[31]) { return {field, ::strnlen(field, sizeof field)}; }

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The log keeps the low 16 bits of each count; a count is never negative.
unsigned count_value(std::int16_t count) { return static_cast<std::uint16_t>(count); }

// Code page 437 text as a JSON string: the upper half decoded to UTF-8.
void append_json_string(std::string& out, std::string_view text)
{
    std::string decoded;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            decoded += cp437_glyph(byte);
        else
            decoded += c;
    }
    append_json_text(out, decoded);
}

void append_csv_field(std::string& out, std::string_view text)
{
    std::string decoded;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (is_control(byte) || byte >= 0x80)
            decoded += cp437_glyph(byte);
        else
            decoded += c;
    }
    if (decoded.find_first_of(",\"\r\n") == std::string::npos) {
        out += decoded;
        return;
    }
    out += '"';
    for (char c : decoded) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

enum class ListFormat { json, csv };

// A listing that stopped: what and why, for the one line on standard error.
using Stopped = std::optional<FileFailure>;

FileFailure stopped(std::string what, const DosPath& dos_path, int error, std::string reason = {})
{
    return FileFailure{"", std::move(what), dos_path, error, std::move(reason), false};
}

std::string refused_option(const char* option, const char* why = "unknown option")
{
    std::string text = why;
    text += " '";
    text += option;
    text += "' after --list (zelk --help lists the options)";
    return text;
}

// What stopped a copy: 0, or errno and which side it was.
struct CopyResult {
    int error = 0;
    bool writing = false;
};

// Copies the whole of `from` into `to` through one block of memory.
CopyResult copy_file(int from, int to, std::size_t block_size)
{
    std::unique_ptr<unsigned char[]> block(new unsigned char[block_size]);
    long long offset = 0;
    for (;;) {
        ReadResult read = host::read_at(from, block.get(), block_size, offset);
        std::size_t got = read.count;
        int error = read.error;
        if (got > 0) {
            if (int written = host::write_all(to, block.get(), got).error; written != 0)
                return {written, true};
        }
        offset += static_cast<long long>(got);
        if (got < block_size)
            return {error, false};
    }
}

// The log as it stood under its shared lock, in a file of our own: the list
// goes to standard output only after the log has been let go, since a
// reader at the other end of a pipe (a pager, a slow script) must not keep
// the next caller's run waiting for the log; and a long log is never held
// in memory. -1 when no call was logged yet today.
// The board's day the log belongs to, "YYYY-MM-DD", looked at while the
// log is held: a change of day sets the log aside and writes ZELK.DAY under
// the log's lock. ZELK.DAY, else the program file's day; "" for none.
struct LogDay {
    std::string day;  // "" for none
    Stopped stopped;
};

LogDay board_day_of_log(const DosPath& data_dir, const HostPath& own_file)
{
    std::int64_t now = clock_now();
    BoardDay board = peek_board_day(host_path(data_dir.file(board_day_name)));
    // A day that could not be read is no day at all: the list would name
    // another day, or none, for the log's callers.
    if (board.file == DayFile::unreadable)
        return {{}, stopped("cannot read the board's day", data_dir.file(board_day_name), board.error)};
    std::uint32_t program_bits = 0;
    LoadResult loaded = load_config(own_file);
    if (loaded.status == ConfigLoad::unreadable) {
        // The program's own file is a host path: told as it is on disk.
        diagnose_file("cannot read the configuration from the program file", own_file, loaded.error);
        FileFailure told = stopped("cannot read the configuration from the program file", {}, loaded.error);
        told.told = true;
        return {{}, told};
    }
    if (loaded.status == ConfigLoad::stored)
        program_bits = static_cast<std::uint32_t>(loaded.record.last_run_day);
    DayOutlook outlook = day_outlook(board, program_bits, now);
    return {outlook.board_day == 0 ? std::string() : date_text(stamp_date(outlook.board_day)), std::nullopt};
}

struct TakenLog {
    UniqueFd fd;      // the copy; none when no call was logged yet
    std::string day;  // the board's day it belongs to, or ""
    Stopped stopped;
};

TakenLog take_log(const DosPath& data_dir, const HostPath& own_file)
{
    constexpr std::size_t block_size = 65536;
    const DosPath log_path = data_dir.file(caller_log_name);
    LockedFile log = open_locked(log_path, LockKind::shared);
    switch (log.status) {
    case LockedOpen::locked:
        break;
    case LockedOpen::missing:
        return {};  // no call logged yet today
    case LockedOpen::timed_out:
        return {{}, {}, stopped("cannot read the caller log", log_path, 0, lock_held_reason())};
    case LockedOpen::failed:
        if (log.refused != FileRefusal::none)
            return {{}, {}, stopped("cannot read the caller log", log_path, 0, file_refusal_text(log.refused))};
        return {{}, {}, stopped("cannot read the caller log", log_path, log.error)};
    }
    UniqueFd held = std::move(log.fd);
    LogDay day = board_day_of_log(data_dir, own_file);
    if (day.stopped)
        return {{}, {}, day.stopped};
    OpenResult copy = host::open_scratch();
    CopyResult result = !copy.ok() ? CopyResult{copy.error, true} : copy_file(held.get(), copy.fd.get(), block_size);
    // A temporary folder without room: the copy goes to memory instead.
    if (result.writing && (result.error == ENOSPC || result.error == EDQUOT || result.error == EFBIG)) {
        copy = host::open_scratch(true);
        result = !copy.ok() ? CopyResult{copy.error, true} : copy_file(held.get(), copy.fd.get(), block_size);
    }
    held.reset();  // the lock goes before anything is written out
    if (result.error != 0)
        return {{}, {}, stopped(result.writing ? "cannot copy the caller log for the list" : "cannot read the caller log",
                                result.writing ? DosPath() : log_path, result.error)};
    return {std::move(copy.fd), day.day, std::nullopt};
}

// Every record of the log open at `fd` as a line of the list. A log that
// cannot be read to its end stops the list with 1: a short list must never
// pass for the whole day.
Stopped write_records(int fd, const std::string& day, ListFormat format, std::string what, const DosPath& dos)
{
    CallerLogReader reader;
    reader.attach(fd);
    std::string line;
    while (std::optional<CallerRecord> record = reader.next()) {
        line = format == ListFormat::csv ? caller_csv_line(*record, day) : caller_json_line(*record, day);
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            break;
    }
    if (int error = reader.read_error(); error != 0)
        return stopped(std::move(what), dos, error);
    return std::nullopt;
}

// What reached standard output: a write that failed there is no list.
Stopped list_written()
{
    if (std::ferror(stdout) || std::fflush(stdout) != 0)
        return stopped("cannot write the list", {}, errno);
    return std::nullopt;
}

Stopped write_list(const TakenLog& taken, ListFormat format)
{
    if (taken.stopped)
        return taken.stopped;
    if (format == ListFormat::csv)
        std::fputs(caller_csv_header, stdout);
    if (taken.fd)
        if (Stopped failed = write_records(taken.fd.get(), taken.day, format, "cannot read the copy of the caller log", {}))
            return failed;
    return list_written();
}

// A kept day, opened to be read: it is never written again, so no lock is
// needed. None, without a failure, for a day not kept when that is allowed.
struct KeptDayFile {
    UniqueFd fd;
    Stopped stopped;
};

KeptDayFile open_kept_day(const DosPath& dos, bool missing_is_none)
{
    BoardFile opened = open_board_file(host_path(dos));
    if (opened.ok())
        return {std::move(opened.fd), std::nullopt};
    if (opened.error == ENOENT && missing_is_none)
        return {};
    if (opened.refusal != FileRefusal::none)
        return {{}, stopped("cannot read the kept day", dos, 0, file_refusal_text(opened.refusal))};
    return {{}, stopped("cannot read the kept day", dos, opened.error)};
}

// The callers of one day: its kept file, or the log of today when the day
// asked is the board's day.
Stopped list_day(const DosPath& data_dir, const HostPath& own_file, Date day, ListFormat format)
{
    DosPath dos = data_dir.file(kept_day_name(day));
    KeptDayFile kept = open_kept_day(dos, true);
    if (kept.stopped)
        return kept.stopped;
    if (!kept.fd) {
        TakenLog today = take_log(data_dir, own_file);
        if (today.stopped || today.day == date_text(day))
            return write_list(today, format);
        return stopped("no callers are kept for " + date_text(day) + " (no " + kept_day_name(day) + " in " +
                           shown_host_path(data_dir) + "; zelk --list --days lists the days kept)",
                       {}, 0);
    }
    if (format == ListFormat::csv)
        std::fputs(caller_csv_header, stdout);
    if (Stopped failed = write_records(kept.fd.get(), date_text(day), format, "cannot read the kept day", dos))
        return failed;
    return list_written();
}

// The days kept, a line each, with how many callers and calls each holds.
Stopped list_days(const DosPath& data_dir, ListFormat format)
{
    Date today = stamp_date(day_stamp_of(clock_now()));
    KeptDays kept = find_kept_days(data_dir, today);
    if (kept.error != 0)
        return stopped("cannot read the data folder for its kept days", data_dir, kept.error);
    if (format == ListFormat::csv)
        std::fputs("day,file,callers,calls\n", stdout);
    for (const KeptDay& day : kept.days) {
        DosPath dos = data_dir.file(day.name);
        KeptDayFile file = open_kept_day(dos, false);
        if (file.stopped)
            return file.stopped;
        CallerLogReader reader;
        reader.attach(file.fd.get());
        unsigned long callers = 0, calls = 0;
        while (std::optional<CallerRecord> record = reader.next()) {
            ++callers;
            calls += count_value(record->calls_today);
        }
        if (int error = reader.read_error(); error != 0)
            return stopped("cannot read the kept day", dos, error);
        std::string line;
        if (format == ListFormat::csv) {
            line = date_text(day.day) + ',' + day.name + ',' + std::to_string(callers) + ',' + std::to_string(calls) + '\n';
        } else {
            line = "{\"day\":\"" + date_text(day.day) + "\",\"file\":";
            append_json_string(line, day.name);
            line += ",\"callers\":" + std::to_string(callers) + ",\"calls\":" + std::to_string(calls) + "}\n";
        }
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            break;
    }
    return list_written();
}

}  // namespace

std::string caller_json_line(const CallerRecord& record, const std::string& day)
{
    std::string line = "{\"day\":";
    line += day.empty() ? std::string("null") : "\"" + day + "\"";
    line += ",\"name\":";
    append_json_string(line, field_text(record.name));
    line += ",\"city\":";
    append_json_string(line, field_text(record.city));
    line += ",\"calls_today\":" + std::to_string(count_value(record.calls_today));
    line += ",\"total_calls\":" + std::to_string(count_value(record.total_calls));
    line += "}\n";
    return line;
}

std::string caller_csv_line(const CallerRecord& record, const std::string& day)
{
    std::string line = day + ',';
    append_csv_field(line, field_text(record.name));
    line += ',';
    append_csv_field(line, field_text(record.city));
    line += ',' + std::to_string(count_value(record.calls_today));
    line += ',' + std::to_string(count_value(record.total_calls));
    line += '\n';
    return line;
}

void list_today_callers(int count, char** options, const HostPath& own_file)
{
    ListFormat format = ListFormat::json;
    std::optional<Date> day;
    bool days = false;
    for (int i = 0; i < count; ++i) {
        std::string refused;
        if (std::strcmp(options[i], "--csv") == 0 && format == ListFormat::json) {
            format = ListFormat::csv;
        } else if (std::strcmp(options[i], "--days") == 0 && !days && !day) {
            days = true;
        } else if (std::strcmp(options[i], "--day") == 0 && !days && !day) {
            if (i + 1 == count)
                refused = refused_option(options[i], "a date YYYY-MM-DD must follow");
            else if (day = date_of_text(options[++i]); !day)
                refused = refused_option(options[i], "not a date YYYY-MM-DD");
        } else {
            refused = refused_option(options[i]);
        }
        if (!refused.empty()) {
            diagnose(refused);
            end_program(2);
        }
    }

    // Standard output carries the list: whatever stops the listing is told
    // on standard error, in plain words, whether or not there is a terminal.
    GtEnvironmentRead found = find_gt_environment();
    if (std::optional<int> code = tell_gt_environment_problem(found))
        end_program(*code);
    const DosPath& data_dir = data_dir_of(found.environment);
    Stopped failed = days  ? list_days(data_dir, format)
                     : day ? list_day(data_dir, own_file, *day, format)
                           : write_list(take_log(data_dir, own_file), format);
    if (failed) {
        diagnose_file_failure(*failed);
        end_program(1);
    }
    end_program(0);
}

}  // namespace zelk
