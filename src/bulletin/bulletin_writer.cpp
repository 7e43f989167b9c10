#include "bulletin/bulletin_writer.h"

#include <cstring>
#include <string>

#include "bulletin/ansi_layout.h"
#include "bulletin/ascii_layout.h"
#include "bulletin/caller_log_reader.h"
#include "dos/dos_file.h"

namespace zelk {
namespace {

template <std::size_t N>
bool open_output(DosTextOutput& out, const char (&path)[N])
{
    if (names_none(path))
        return false;
    return out.open(std::string_view(path, ::strnlen(path, N)));
}

void write_bulletins(const ConfigRecord& config, std::string_view data_dir, BulletinDay day)
{
    bool today = day == BulletinDay::today;
    DosTextOutput ascii_out, ansi_out;
    bool ascii = open_output(ascii_out, today ? config.today_ascii_path : config.yesterday_ascii_path);
    bool ansi = open_output(ansi_out, today ? config.today_ansi_path : config.yesterday_ansi_path);

    std::string log_path = std::string(data_dir) + caller_log_name;
    if (!ascii && !ansi) {
        if (!today)
            dos_delete(log_path);
        return;
    }

    BulletinSettings settings = bulletin_settings(config, day);
    AsciiSet set = ascii_set(config);
    AnsiPalette palette = ansi_palette(config, day);
    CallerLogReader log;
    bool log_opened = log.open(log_path);
    if (!log_opened) {
        if (ascii)
            write_ascii_no_data(ascii_out, settings, set);
        if (ansi)
            write_ansi_no_data(ansi_out, settings, palette);
    } else {
        if (ascii)
            write_ascii_bulletin(ascii_out, settings, set, log);
        log.rewind();
        if (ansi)
            write_ansi_bulletin(ansi_out, settings, palette, log);
        log.close();
    }
    // A bulletin that could not be put in place keeps its old contents;
    // like any unwritable bulletin, that goes unreported.
    if (ascii)
        ascii_out.commit();
    if (ansi)
        ansi_out.commit();

    if (!today && log_opened)
        dos_delete(log_path);
}

}  // namespace

int write_today_bulletins(const ConfigRecord& config, std::string_view data_dir)
{
    write_bulletins(config, data_dir, BulletinDay::today);
    return 0;
}

int write_yesterday_bulletins(const ConfigRecord& config, std::string_view data_dir)
{
    write_bulletins(config, data_dir, BulletinDay::yesterday);
    return 0;
}

}  // namespace zelk
