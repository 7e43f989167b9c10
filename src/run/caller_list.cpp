#include "run/caller_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bulletin/caller_log_reader.h"
#include "dos/diagnostics.h"
#include "dos/file_lock.h"
#include "run/bbs_environment.h"
#include "window/cp437.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

// A text field of the record: up to its NUL, or all 31 bytes without one.
std::string_view field_text(const char (&field)[31]) { return {field, ::strnlen(field, sizeof field)}; }

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The log keeps the low 16 bits of each count; a count is never negative.
unsigned count_value(std::int16_t count) { return static_cast<std::uint16_t>(count); }

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (is_control(byte)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else if (byte >= 0x80) {
            out += cp437_glyph(byte);
        } else {
            out += c;
        }
    }
    out += '"';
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

[[noreturn]] void refuse_option(const char* option)
{
    std::string text = "unknown option '";
    text += option;
    text += "' after --list (zelk --help lists the options)";
    diagnose(text);
    end_program(2);
}

// The list goes to standard output only after the log has been let go: a
// reader at the other end of a pipe (a pager, a slow script) must not keep
// the next caller's run waiting for the log.
std::string read_list(const std::string& log_path, ListFormat format)
{
    std::string list = format == ListFormat::csv ? caller_csv_header : "";
    errno = 0;
    LockedFile log = open_locked(log_path, LockKind::shared);
    switch (log.status) {
    case LockedOpen::locked:
        break;
    case LockedOpen::missing:
        return list;  // no call logged yet today
    case LockedOpen::timed_out:
        diagnose_file("the caller log stayed locked by another run", log_path);
        end_program(1);
    case LockedOpen::failed:
        diagnose_file("cannot read the caller log", log_path, errno);
        end_program(1);
    }
    CallerLogReader reader;
    reader.attach(log.fd);
    CallerRecord record;
    while (reader.next(record))
        list += format == ListFormat::csv ? caller_csv_line(record) : caller_json_line(record);
    int error = reader.read_error();
    ::close(log.fd);
    if (error != 0) {
        diagnose_file("cannot read the caller log", log_path, error);
        end_program(1);
    }
    return list;
}

}  // namespace

std::string caller_json_line(const CallerRecord& record)
{
    std::string line = "{\"name\":";
    append_json_string(line, field_text(record.name));
    line += ",\"city\":";
    append_json_string(line, field_text(record.city));
    line += ",\"calls_today\":" + std::to_string(count_value(record.calls_today));
    line += ",\"total_calls\":" + std::to_string(count_value(record.total_calls));
    line += "}\n";
    return line;
}

std::string caller_csv_line(const CallerRecord& record)
{
    std::string line;
    append_csv_field(line, field_text(record.name));
    line += ',';
    append_csv_field(line, field_text(record.city));
    line += ',' + std::to_string(count_value(record.calls_today));
    line += ',' + std::to_string(count_value(record.total_calls));
    line += '\n';
    return line;
}

void list_today_callers(int count, char** options)
{
    ListFormat format = ListFormat::json;
    if (count > 0) {
        if (std::strcmp(options[0], "--csv") != 0)
            refuse_option(options[0]);
        format = ListFormat::csv;
    }
    if (count > 1)
        refuse_option(options[1]);

    // Standard output carries the list: whatever stops the listing is told
    // on standard error, in plain words, whether or not there is a terminal.
    bbs_environment().lan_path.reset();
    GtEnvironmentRead found = find_gt_environment();
    if (found.status == GtEnvironmentStatus::gtpath_not_set) {
        diagnose("GTPATH is not set; it names the BBS folder, the one with GT.CNF");
        end_program(3);
    }
    if (found.status == GtEnvironmentStatus::gt_cnf_unopened) {
        diagnose_file("cannot open the BBS configuration", found.cnf_path, found.error);
        end_program(3);
    }

    std::string list = read_list(data_dir() + caller_log_name, format);
    if (std::fwrite(list.data(), 1, list.size(), stdout) != list.size() || std::fflush(stdout) != 0) {
        diagnose(std::string("cannot write the list: ") + std::strerror(errno));
        end_program(1);
    }
    end_program(0);
}

}  // namespace zelk
