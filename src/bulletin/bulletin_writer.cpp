#include "bulletin/bulletin_writer.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "bulletin/ansi_layout.h"
#include "bulletin/ascii_layout.h"
#include "bulletin/caller_log_reader.h"
#include "dos/board_files.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"

namespace zelk {
namespace {

// Yesterday's files must be on the disk before the log they come from is
// deleted; today's are written anew from the log at the next call, so a
// power cut can cost them nothing that the log does not still hold.
template <std::size_t N>
DosPath path_of(const char (&path)[N])
{
    return DosPath(std::string(path, ::strnlen(path, N)));
}

// The sysop learns why a configured bulletin stays as it was: the board's
// callers only see an old one. True when the bulletin is merely left out:
// its folder is not there, or lies on a drive that is not mapped.
const std::string current_folder_name = ".";

bool cannot_write(const DosPath& dos_path, int error)
{
    HostPath host = host_path(dos_path);
    // A name without a folder lies in the current one.
    const HostPath folder = host_folder_of(host);
    bool no_folder = host.empty() || !is_folder(folder.empty() ? HostPath(current_folder_name) : folder);
    if (is_other_than_plain_file(host))
        diagnose_file("cannot write the bulletin", dos_path, "not a plain file");
    else
        diagnose_file("cannot write the bulletin", dos_path, no_folder ? ENOENT : error != 0 ? error : EACCES);
    return no_folder;
}

enum class Output {
    open,
    left_out,  // NONE, no such folder, or a planted link (told already)
    failed,    // names a file that should have been written and cannot be
};

template <std::size_t N>
Output open_output(DosTextOutput& out, const char (&path)[N], BulletinDay day)
{
    if (names_none(path))
        return Output::left_out;
    FileError opened = out.open(path_of(path), day == BulletinDay::yesterday);
    if (opened.ok())
        return Output::open;
    int error = opened.error;
    if (out.refused_link())
        return Output::left_out;  // told already; a planted link must not hold the board up
    return cannot_write(path_of(path), error) ? Output::left_out : Output::failed;
}

template <std::size_t N>
bool commit_output(DosTextOutput& out, const char (&path)[N])
{
    FileError committed = out.commit();
    if (committed.ok())
        return true;
    cannot_write(path_of(path), committed.error);
    return false;
}

BulletinsWritten result(bool failed)
{
    return BulletinsWritten{failed ? BulletinResult::not_all_written : BulletinResult::done, 0};
}

BulletinsWritten log_unreadable(const DosPath& log_path, int error)
{
    // Not an empty day: the old bulletins stay.
    diagnose_file("cannot read the caller log", log_path, error);
    return BulletinsWritten{BulletinResult::log_unreadable, error};
}

// Both bulletins of the log: none when it is missing. The log that could not
// be read to its end gives its reason: a bulletin short of callers must not
// replace the old one.
int write_from_log(DosTextOutput* ascii_out, DosTextOutput* ansi_out, const ConfigRecord& config, BulletinDay day,
                   CallerLogReader* log)
{
    BulletinSettings settings = bulletin_settings(config, day);
    AsciiSet set = ascii_set(config);
    AnsiPalette palette = ansi_palette(config, day);
    if (!log) {
        if (ascii_out)
            write_ascii_no_data(*ascii_out, settings, set);
        if (ansi_out)
            write_ansi_no_data(*ansi_out, settings, palette);
        return 0;
    }
    int read_error = 0;
    if (ascii_out) {
        write_ascii_bulletin(*ascii_out, settings, set, *log);
        read_error = log->read_error();
    }
    log->rewind();
    if (ansi_out && read_error == 0) {
        write_ansi_bulletin(*ansi_out, settings, palette, *log);
        read_error = log->read_error();
    }
    return read_error;
}

// `held`: the log as its lock holder passes it (yesterday's); none: today's,
// opened here.
BulletinsWritten write_bulletins(const ConfigRecord& config, const DosPath& data_dir, BulletinDay day,
                                 std::optional<HeldLog> held)
{
    bool today = day == BulletinDay::today;
    const auto& ascii_path = today ? config.today_ascii_path : config.yesterday_ascii_path;
    const auto& ansi_path = today ? config.today_ansi_path : config.yesterday_ansi_path;
    DosTextOutput ascii_out, ansi_out;
    Output ascii_opened = open_output(ascii_out, ascii_path, day);
    Output ansi_opened = open_output(ansi_out, ansi_path, day);
    bool failed = ascii_opened == Output::failed || ansi_opened == Output::failed;
    bool ascii = ascii_opened == Output::open;
    bool ansi = ansi_opened == Output::open;
    if (!ascii && !ansi)
        return result(failed);

    DosPath log_path = data_dir.file(held && !held->name.empty() ? held->name : caller_log_name);
    CallerLogReader log;
    LogOpen state = LogOpen::missing;
    if (!held) {
        state = log.open(log_path);
    } else if (held->fd >= 0) {
        log.attach(held->fd);
        state = LogOpen::opened;
    }
    if (state == LogOpen::unreadable)
        return log_unreadable(log_path, log.read_error());
    if (state == LogOpen::busy)
        return BulletinsWritten{BulletinResult::log_busy, 0};  // the outputs are abandoned: the old files stay

    if (int error = write_from_log(ascii ? &ascii_out : nullptr, ansi ? &ansi_out : nullptr, config, day,
                                   state == LogOpen::opened ? &log : nullptr);
        error != 0)
        return log_unreadable(log_path, error);
    // Put in place while the log is still locked, so that a bulletin of an
    // older moment of the log never replaces one of a newer moment. A
    // bulletin that could not be put in place keeps its old contents.
    if (ascii && !commit_output(ascii_out, ascii_path))
        failed = true;
    if (ansi && !commit_output(ansi_out, ansi_path))
        failed = true;
    log.close();
    return result(failed);
}

}  // namespace

BulletinsWritten write_today_bulletins(const ConfigRecord& config, const DosPath& data_dir)
{
    return write_bulletins(config, data_dir, BulletinDay::today, std::nullopt);
}

BulletinsWritten write_yesterday_bulletins(const ConfigRecord& config, const DosPath& data_dir, HeldLog held)
{
    return write_bulletins(config, data_dir, BulletinDay::yesterday, held);
}

}  // namespace zelk
