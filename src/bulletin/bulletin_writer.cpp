#include "bulletin/bulletin_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "bulletin/ansi_layout.h"
#include "bulletin/ascii_layout.h"
#include "bulletin/caller_log_reader.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"

namespace zelk {
namespace {

// Yesterday's files must be on the disk before the log they come from is
// deleted; today's are written anew from the log at the next call, so a
// power cut can cost them nothing that the log does not still hold.
template <std::size_t N>
std::string_view path_of(const char (&path)[N])
{
    return std::string_view(path, ::strnlen(path, N));
}

// The sysop learns why a configured bulletin stays as it was: the board's
// callers only see an old one. True when the bulletin is merely left out:
// its folder is not there, or lies on a drive that is not mapped.
bool cannot_write(std::string_view dos_path, int error)
{
    std::string host = host_path(dos_path);
    std::string folder = host.substr(0, host.find_last_of('/') + 1);
    struct stat st;
    bool no_folder = host.empty() || folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    if (!host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        diagnose_file("cannot write the bulletin", dos_path, "not a plain file");
    else
        diagnose_file("cannot write the bulletin", dos_path, no_folder ? ENOENT : error != 0 ? error : EACCES);
    return no_folder;
}

// Opens one bulletin; `failed` is set when it names a file that should have
// been written and cannot be.
template <std::size_t N>
bool open_output(DosTextOutput& out, const char (&path)[N], BulletinDay day, bool& failed)
{
    if (names_none(path))
        return false;
    if (out.open(path_of(path), day == BulletinDay::yesterday))
        return true;
    int error = errno;
    if (out.refused_link())
        return false;  // told already; a planted link must not hold the board up
    if (!cannot_write(path_of(path), error))
        failed = true;
    return false;
}

template <std::size_t N>
bool commit_output(DosTextOutput& out, const char (&path)[N])
{
    errno = 0;
    if (out.commit())
        return true;
    cannot_write(path_of(path), out.error() != 0 ? out.error() : errno);
    return false;
}

// `held`: the log as its lock holder passes it; none: opened here.
int write_bulletins(const ConfigRecord& config, std::string_view data_dir, BulletinDay day,
                    std::optional<HeldLog> held)
{
    bool today = day == BulletinDay::today;
    DosTextOutput ascii_out, ansi_out;
    bool failed = false;
    bool ascii = open_output(ascii_out, today ? config.today_ascii_path : config.yesterday_ascii_path, day, failed);
    bool ansi = open_output(ansi_out, today ? config.today_ansi_path : config.yesterday_ansi_path, day, failed);
    const int done = failed ? bulletins_not_all_written : bulletins_done;

    std::string log_path = std::string(data_dir) + caller_log_name;
    if (!ascii && !ansi) {
        if (today || held)
            return done;
        // Not while another node is counting a call in it.
        CallerLogReader log;
        LogOpen state = log.open(log_path);
        if (state == LogOpen::busy)
            return bulletins_log_busy;
        if (state == LogOpen::unreadable)
            return bulletins_log_unreadable;
        if (!failed)
            dos_delete(log_path);
        return done;
    }

    CallerLogReader log;
    LogOpen state = LogOpen::missing;
    if (!held) {
        state = log.open(log_path);
    } else if (held->fd >= 0) {
        log.attach(held->fd);
        state = LogOpen::opened;
    }
    if (state == LogOpen::unreadable) {
        // Not an empty day: the old bulletins stay.
        int error = errno;
        diagnose_file("cannot read the caller log", log_path, error);
        errno = error;
        return bulletins_log_unreadable;
    }
    if (state == LogOpen::busy)
        return bulletins_log_busy;  // the outputs are abandoned: the old files stay

    BulletinSettings settings = bulletin_settings(config, day);
    AsciiSet set = ascii_set(config);
    AnsiPalette palette = ansi_palette(config, day);
    if (state == LogOpen::missing) {
        if (ascii)
            write_ascii_no_data(ascii_out, settings, set);
        if (ansi)
            write_ansi_no_data(ansi_out, settings, palette);
    } else {
        int read_error = 0;
        if (ascii) {
            write_ascii_bulletin(ascii_out, settings, set, log);
            read_error = log.read_error();
        }
        log.rewind();
        if (ansi && read_error == 0) {
            write_ansi_bulletin(ansi_out, settings, palette, log);
            read_error = log.read_error();
        }
        // A log that could not be read to its end would give a bulletin
        // short of callers: the old files stay, as for a log held too long.
        if (read_error != 0) {
            diagnose_file("cannot read the caller log", log_path, read_error);
            errno = read_error;
            return bulletins_log_unreadable;
        }
    }
    // Put in place while the log is still locked, so that a bulletin of an
    // older moment of the log never replaces one of a newer moment. A
    // bulletin that could not be put in place keeps its old contents.
    if (ascii && !commit_output(ascii_out, today ? config.today_ascii_path : config.yesterday_ascii_path))
        failed = true;
    if (ansi && !commit_output(ansi_out, today ? config.today_ansi_path : config.yesterday_ansi_path))
        failed = true;
    // Deleted while still locked: a node waiting to count a call then finds
    // the log gone and starts the new one, instead of writing into this.
    if (!today && !held && state == LogOpen::opened && !failed)
        dos_delete(log_path);
    log.close();
    return failed ? bulletins_not_all_written : bulletins_done;
}

}  // namespace

int write_today_bulletins(const ConfigRecord& config, std::string_view data_dir)
{
    return write_bulletins(config, data_dir, BulletinDay::today, std::nullopt);
}

int write_yesterday_bulletins(const ConfigRecord& config, std::string_view data_dir)
{
    return write_bulletins(config, data_dir, BulletinDay::yesterday, std::nullopt);
}

int write_yesterday_bulletins(const ConfigRecord& config, std::string_view data_dir, HeldLog held)
{
    return write_bulletins(config, data_dir, BulletinDay::yesterday, held);
}

}  // namespace zelk
