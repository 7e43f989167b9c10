/*
 * Goes through what a run of the board depends on, from the environment down to the four
 * bulletins, and tells what it finds as text lines or JSON with an exit code. print_board_check
 * reads the options and calls check_board, whose steps put their findings into one Report in the
 * order they are shown. check_environment has to come first: it sets the process-wide environment
 * that data_dir() reads in the later steps. It and the configuration step can end the check early,
 * since the rest has nothing to work on without them. The day found by check_day is handed on to
 * the log and next-call checks, and the latter needs the caller's record from check_users too.
 */
#include "run/board_check.h"
#include "dos/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bulletin/caller_log_reader.h"
#include "bulletin/caller_record.h"
#include "config/config_record.h"
#include "config/config_storage.h"
#include "dos/board_files.h"
#include "dos/clock.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/dos_text.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/text_output.h"
#include "dos/unique_fd.h"
#include "run/bbs_environment.h"
#include "run/board_day.h"
#include "run/day_turn.h"
#include "run/kept_days.h"
#include "dos/environment_settings.h"
#include "run/folder_file_system_check.h"
#include "dos/day_stamp.h"
#include "run/caller_name.h"
#include "run/json_text.h"
#include "run/user_lookup.h"
#include "window/cp437.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

// Collects the findings in the order they are added, which is also the order they are printed in.
// An error makes the whole check end with exit code 1; a warning does not.
class Report {
public:
    // Open to check_board, which appends the ready-made item about the data folder's file system
    // and hands the list back to its caller.
    std::vector<CheckItem> items;

    // `where`: the file or folder as the sysop is shown it.
    void ok(std::string item, std::string where, std::string text)
    {
        add(CheckLevel::ok, std::move(item), std::move(where), std::move(text));
    }
    void warning(std::string item, std::string where, std::string text)
    {
        add(CheckLevel::warning, std::move(item), std::move(where), std::move(text));
    }
    void error(std::string item, std::string where, std::string text)
    {
        add(CheckLevel::error, std::move(item), std::move(where), std::move(text));
    }

private:
    void add(CheckLevel level, std::string item, std::string where, std::string text)
    {
        items.push_back({level, std::move(item), std::move(where), std::move(text)});
    }
};

std::string reason(int error) { return system_error_text(error); }

// A count of 1 takes the singular and other counts the plural, so 0 gives "0 days".
std::string count_of(long long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A name of the board or of a caller, in code page 437 as the BBS keeps it.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    // The cast matters where char is signed: a byte such as 0x81 would be negative there, fail the
    // comparison and go out as a raw code page 437 byte.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            out += cp437_glyph(static_cast<unsigned char>(c));
        else
            out += c;
    return out + "\"";
}

// The host path of a DOS path, or the DOS path itself for a drive that is
// not mapped (which then has no host path at all).
std::string shown_path(const DosPath& dos, const HostPath& host) { return host.empty() ? dos.text : host.text; }

// The letter is the path's first character, so "d:\gt" asks for ZELK_DRIVE_D. An empty path has no
// first character and shows '?' instead.
std::string unmapped_drive(const DosPath& dos)
{
    std::string letter(1, dos.empty() ? '?' : dos.text[0]);
    upper_case(letter);
    return "drive " + letter + ": is not mapped to a host folder: set ZELK_DRIVE_" + letter +
           " in the environment of the BBS's batch";
}

// The folder of a file as the sysop is shown it.
std::string folder_of(std::string_view shown)
{
    std::string folder = host_folder_of(HostPath(std::string(shown))).text;
    return folder.empty() ? "." : folder;
}

// A folder the program reads its files from: GTPATH's, the LAN folder.
bool check_folder(Report& report, const char* item, const DosPath& dos, const std::string& what)
{
    // An unmapped drive gives an empty host path, so that is told first, with the DOS path, and
    // the folder test gets a real path. One item is added whichever way it ends; the result lets
    // the caller hold back errors that would just follow from this one.
    HostPath host = host_path(dos);
    if (host.empty()) {
        report.error(item, dos.text, unmapped_drive(dos));
        return false;
    }
    if (!is_folder(host)) {
        report.error(item, host.text,
                     "no such folder: " + what + " (" + dos.text + ") must name the BBS's existing folder");
        return false;
    }
    report.ok(item, host.text, what + " " + dos.text);
    return true;
}

// Returns false when the data folder cannot be told, which ends the whole check. A LAN folder that
// is named but not there still returns true: it is reported, and the later steps then say what
// they find of their own files.
bool check_environment(Report& report)
{
    GtEnvironmentRead found = find_gt_environment();
    // What the rest of the check looks at, as a run would find it.
    bbs_environment() = found.environment;
    if (found.status == GtEnvironmentStatus::gtpath_not_set) {
        report.error("GTPATH", "",
                     "GTPATH is not set: the BBS's batch must set it to the BBS's folder before it starts zelk");
        return false;
    }
    const BbsEnvironment& env = bbs_environment();
    bool folder = check_folder(report, "GTPATH", env.gt_dir, "the BBS's folder");
    std::string cnf_host = shown_path(found.cnf_path, host_path(found.cnf_path));
    if (found.status == GtEnvironmentStatus::gt_cnf_unopened) {
        // With the BBS's folder itself wrong, GT.CNF cannot be opened either. The folder's error
        // has been added already and names the cause, so a second one about GT.CNF is left out.
        if (folder)
            report.error("GT.CNF", cnf_host,
                         "cannot be opened: " + reason(found.error) + ": GT.CNF must be in the folder GTPATH names");
        return false;
    }
    if (found.status == GtEnvironmentStatus::gt_cnf_unreadable) {
        report.error("GT.CNF", cnf_host,
                     "cannot be read: " + reason(found.error) +
                         ": the LAN folder of its LR= line cannot be told (a run stops there with exit code 1)");
        return false;
    }
    if (!env.lan_path) {
        report.ok("GT.CNF", cnf_host, "no LAN folder (no usable LR= line): the data files are in GTPATH's folder");
        return true;
    }
    report.ok("GT.CNF", cnf_host, "LR= names the LAN folder " + env.lan_path->text);
    // The result is dropped on purpose of the flow here: the LAN folder is known by name, so
    // data_dir() is settled even if check_folder finds nothing there.
    check_folder(report, "LAN folder", *env.lan_path, "the LAN folder of LR=");
    return true;
}

// The configuration a run would go on with; none when it would stop there.
std::optional<ConfigRecord> check_configuration(Report& report, const HostPath& program_file)
{
    // The stored record is looked into after both failed statuses have returned. Unreadable and
    // missing are kept apart because the sysop's remedy differs: the first is a matter of the
    // file, the second of running CONFIG.
    const std::string& shown = program_file.text;
    LoadResult stored = load_config(program_file);
    const ConfigRecord& config = stored.record;
    if (stored.status == ConfigLoad::unreadable) {
        report.error("configuration", shown, "the program file cannot be read: " + reason(stored.error));
        return std::nullopt;
    }
    if (stored.status == ConfigLoad::missing) {
        report.error("configuration", shown,
                     "no configuration is stored in the program file: run zelk CONFIG to set the board up");
        return std::nullopt;
    }
    // The version picks both the name and the record size of the users file in check_users, so a
    // value other than '1' or '2' ends the check here.
    char version = config.gt_version;
    if (version != '1' && version != '2') {
        report.error("configuration", shown,
                     "the stored GT version is damaged: run zelk CONFIG and choose the BBS version");
        return std::nullopt;
    }
    // The name is a field of fixed size that may be filled to its last byte with no terminating
    // zero; strnlen stops at the field's end.
    std::string name(config.bbs_name, ::strnlen(config.bbs_name, sizeof config.bbs_name));
    report.ok("configuration", shown,
              "BBS " + quoted(name) + ", GT version " + version + " (" + user_control_file_name(version) + ")");
    return config;
}

// The troubles of the board's day that a run would meet before the day
// itself: a ZELK.DAY that cannot be read or holds what no run writes, and a
// change of day left unfinished.
void check_day_troubles(Report& report, const HostPath& path, const DayLook& look)
{
    // The tests are independent, so one look can add several items, and check_day_verdict adds its
    // own after them. The set-aside file is told when no bulletins are pending, as the last test
    // hangs on that one.
    const std::string& host = path.text;
    if (look.board.file == DayFile::unreadable)
        report.error("day", host, "cannot be read: " + reason(look.board.error) + ": a change of day stops there");
    if (look.outlook.day_file_untrusted)
        report.error("day", host,
                     "holds '" + look.board.text +
                         "', which no run writes (a clock far off, or a damaged file): the next run takes the "
                         "program file's day instead and writes ZELK.DAY anew");
    if (look.board.pending != DayPending::none)
        report.error("day", host,
                     look.board.pending == DayPending::list
                         ? "yesterday's bulletins are not all written (the kept day waits for them): see the lines "
                           "of the bulletins below; the next run tries again"
                         : "yesterday's bulletins saying no data is on file are not all written: the next run "
                           "tries again");
    else if (look.set_aside)
        report.warning("day", host,
                       "an older version's change of day was cut short (ZELK.OLD is there): the next run keeps it "
                       "as its day's file and finishes the turn");
}

// What the next run does with the day it finds.
void check_day_verdict(Report& report, const HostPath& path, const BoardPlace& place, const DayOutlook& outlook,
                       Date today)
{
    const std::string& host = path.text;
    // A board_day of 0 stands for no day yet. The date made from it is then not shown: the text
    // says "none yet", and the empty kept name keeps the test for an already kept day from being
    // made.
    Date board_date = stamp_date(outlook.board_day);
    std::string board = outlook.board_day == 0 ? std::string("none yet") : date_text(board_date);
    std::string from = outlook.from_program_file ? "the program file"
                       : outlook.machine.empty() ? "ZELK.DAY"
                                                 : "ZELK.DAY, written by machine " + outlook.machine;
    std::string last = "the board's day is " + board + " (from " + from + "), today is " + date_text(today) + ": ";
    std::string kept = outlook.board_day == 0 ? std::string() : kept_day_name(board_date);
    bool turns = outlook.verdict == DayVerdict::next_day || outlook.verdict == DayVerdict::gap;
    // A turn keeps ZELK.DAT under the board day's name, so finding that day kept already
    // contradicts a day still waiting to be turned. This goes before the switch, whose cases for a
    // turn would report ok and promise one. A day taken from the program file is left out of the
    // test.
    if (turns && !kept.empty() && !outlook.from_program_file && day_is_kept(place.data_dir, board_date)) {
        report.error("day", host,
                     last + "that day is kept already as " + kept +
                         ": this folder does not show other machines' writes at once (see the README's \"Nodes on "
                         "several machines\"), or the file was put there by hand; runs turn nothing and count "
                         "calls into the board's current log");
        return;
    }
    switch (outlook.verdict) {
    case DayVerdict::same_day:
        report.ok("day", host, last + "the day is turned already");
        return;
    case DayVerdict::next_day:
        report.ok("day", host,
                  last + "the next run turns the day; ZELK.DAT is kept as " + kept +
                      " and yesterday's bulletins list its callers");
        return;
    case DayVerdict::gap:
        // Two situations share this verdict: a board with no day at all, which has no log to keep
        // under a name, and a board whose day gets kept although it is not the yesterday the
        // bulletins speak of.
        report.ok("day", host,
                  outlook.board_day == 0
                      ? "never run: the next run starts the board's first day; yesterday's bulletins will say no "
                        "data is on file"
                      : last + "the next run turns the day, ZELK.DAT is kept as " + kept +
                            " and yesterday's bulletins say no data is on file");
        return;
    // Runs still go on in this case, but it is reported as an error, so the check ends with exit
    // code 1.
    case DayVerdict::node_behind:
        report.error("day", host,
                     last + "this node's date is " + std::to_string(outlook.days_behind) +
                         (outlook.days_behind == 1 ? " day" : " days") +
                         " before the board's day: its runs count calls into that day's log and do not turn the "
                         "day; if this clock is right and the board's day came from a clock that ran ahead, run "
                         "zelk --accept-date once");
        return;
    }
}

// The days' logs kept in the data folder.
void check_kept_days(Report& report, const BoardPlace& place, Date today)
{
    // Today's kept name serves just to get a path inside the data folder, from which folder_of
    // takes the folder to show. Whether such a file exists does not matter here.
    DosPath dos = place.file(kept_day_name(today));
    std::string shown = folder_of(shown_path(dos, host_path(dos)));
    KeptDays kept = find_kept_days(place.data_dir, today);
    int keep = kept_days_setting();
    // The limit shown is counted back from today: with 30 days to keep and today 31 March, it is 1
    // March, and days before that one go.
    std::string setting = " (ZELK_KEEP_DAYS " + std::to_string(keep) + ": days before " +
                          date_text(date_after(today, -keep)) + " go at the next change of day)";
    // Tested before the empty list, because a folder that could not be read would otherwise be
    // reported as having no kept days.
    if (kept.error != 0) {
        report.error("kept days", shown, "the folder cannot be read: " + reason(kept.error));
        return;
    }
    if (kept.days.empty()) {
        report.ok("kept days", shown, "none kept yet" + setting);
        return;
    }
    // The first and last entries are shown as the range, which counts on find_kept_days giving the
    // days in date order. The list is not empty here, as front() and back() require.
    report.ok("kept days", shown,
              count_of(static_cast<long long>(kept.days.size()), "day", "days") + " kept, " +
                  date_text(kept.days.front().day) + " to " + date_text(kept.days.back().day) + setting);
}

// What the next run does with the board's day, and whether it could: the
// run locks ZELK.DAY, which it creates when it is not there yet. Returns
// what was found, for the items that depend on the day.
std::optional<DayLook> check_day(Report& report, const BoardPlace& place)
{
    DosPath dos = place.file(board_day_name);
    HostPath path = host_path(dos);
    const std::string& host = path.text;
    if (host.empty()) {
        report.error("day", dos.text, unmapped_drive(dos));
        return std::nullopt;
    }
    // The clock is read once, and both the date shown and the look at the day are made from that
    // reading. Two readings around midnight could give a verdict that does not fit the date beside
    // it.
    std::int64_t now = clock_now();
    Date today = stamp_date(day_stamp_of(now));
    if (before_dos_dates(now)) {
        report.error("day", host, "the clock says " + date_text(today) +
                                      ", before 1980: a run counts nothing until the clock is set");
        // With no day returned, check_log words its counts as "today" and check_next_call adds
        // nothing.
        return std::nullopt;
    }
    DayLook look = look_at_day(place, now);
    WriteCheck check = check_open_for_writing(path, true);
    // This refusal gets words of its own, since the text of the error number would not tell the
    // sysop that a link is the cause.
    bool refused = check.refusal == FileRefusal::foreign_link;
    if (int error = check.error; error != 0) {
        report.error("day", host,
                     (refused ? std::string("a link of another user in a folder others may write is not followed")
                              : "cannot be written: " + reason(error)) +
                         ": every run needs it");
        // What was found is returned even so: the log's wording and the next-call check can still
        // use it. The verdict is left out, because it would describe a next run that cannot get
        // past this file.
        return look;
    }
    check_day_troubles(report, path, look);
    check_day_verdict(report, path, place, look.outlook, today);
    check_kept_days(report, place, today);
    return look;
}

// Adds a single item, and at worst a warning. What a save would do to the file's owner, group and
// other names comes from check_save_config.
void check_program_file(Report& report, const HostPath& program_file)
{
    const std::string& shown = program_file.text;
    SaveCheck save = check_save_config(program_file);
    if (!save.result.ok) {
        // The board's day is kept in ZELK.DAY: only the configuration
        // screen needs to write the program file.
        report.warning("program file", shown,
                       "cannot be saved: " + save.result.reason +
                           ": runs go on (this copy's own day stays behind the board's day in ZELK.DAY), but zelk "
                           "CONFIG cannot save its settings here");
        return;
    }
    std::string text = "can be saved";
    text += save.owner_kept ? "; owner kept" : "; after a save it belongs to the user running zelk";
    if (!save.group_kept)
        text += ", in that user's group";
    // The count takes in this name itself, so 1 is the ordinary case and 2 means that one other
    // name would keep the old settings.
    if (save.links > 1) {
        report.warning("program file", shown,
                       text + "; it has " + std::to_string(save.links) +
                           " names (hard links): a save gives this name a new file, the other names keep the old "
                           "settings");
        return;
    }
    report.ok("program file", shown, text);
}

// The caller's name as the run takes it, or nothing when GTUSER.BBS cannot
// be opened.
std::optional<std::string> check_caller_file(Report& report)
{
    // The result keeps two cases apart: nothing means the file could not be read, while a blank
    // name is still a name. check_users looks for a blank one and warns that it is not found, but
    // skips the caller altogether when there is none.
    DosPath dos = caller_file_path(bbs_environment().gt_dir);
    std::string host = shown_path(dos, host_path(dos));
    DosTextFile file;
    if (FileError opened = file.open(dos); !opened.ok()) {
        report.error("GTUSER.BBS", host,
                     "cannot be opened: " + reason(opened.error ? opened.error : ENOENT) +
                         ": the BBS writes it in GTPATH's folder for each call, and a run without it ends with exit "
                         "code 1");
        return std::nullopt;
    }
    // A read failure shows up through read_error() after the name has been taken, so the name is
    // not used until that has been tested.
    std::string caller = take_caller_name(file);
    if (file.read_error() != 0) {
        report.error("GTUSER.BBS", host,
                     "cannot be read: " + reason(file.read_error()) +
                         ": a run stops there with exit code 1, and the call is not logged");
        return std::nullopt;
    }
    // True for an empty name as well as for one of spaces alone, since neither holds a character
    // other than a space.
    if (caller.find_first_not_of(' ') == std::string::npos)
        report.warning("GTUSER.BBS", host, "holds no caller's name: the call would not be found");
    else
        report.ok("GTUSER.BBS", host, "caller " + quoted(caller));
    return caller;
}

// The caller's record when the call would be logged.
std::optional<UserControlRecord> check_users(Report& report, const ConfigRecord& config,
                                             const std::optional<std::string>& caller)
{
    char version = config.gt_version;
    const char* file_name = user_control_file_name(version);
    DosPath dos = data_dir().file(file_name);
    std::string host = shown_path(dos, host_path(dos));
    // The search is made with an empty name when there is no caller, because it also shows whether
    // the file can be opened and read. Whether that empty name was found is not looked at: the
    // function returns before that.
    UserSearch search = find_user(data_dir(), caller ? caller->c_str() : "", version);
    const UserControlRecord& record = search.record;
    if (!search.opened) {
        std::string text = "cannot be opened: " + reason(search.error);
        // When the file of the other version is there, the version setting is the likelier
        // mistake, so the advice is to change it. Otherwise the advice points at the setting the
        // data folder was taken from: LR= when there is a LAN folder, else GTPATH.
        char other = version == '2' ? '1' : '2';
        HostPath other_host = host_path(data_dir().file(user_control_file_name(other)));
        if (host::state_at(other_host).ok())
            text += std::string(": only ") + user_control_file_name(other) + " is there, the file of GT version " +
                    other + ": choose that version in zelk CONFIG";
        else
            text += bbs_environment().lan_path ? ": check the LAN folder of LR= in GT.CNF" : ": check GTPATH";
        report.error(file_name, host, text + " (a run without it ends with exit code 2)");
        return std::nullopt;
    }
    if (search.read_failed) {
        report.error(file_name, host,
                     "cannot be read: " + reason(search.error) + ": a run stops there with exit code 1, and the call is "
                                                                   "not logged");
        return std::nullopt;
    }
    // Records are counted by dividing the file's size by the size of one record. If a record had
    // 400 bytes, a file of 1210 would hold 3 whole records and 10 bytes over, and the bytes over
    // turn the item into a warning.
    std::size_t size = user_record_size(version);
    OpenResult file = open_dos_file(dos);
    auto bytes = file.ok() ? static_cast<std::size_t>(host::state_of(file.fd.get()).state.size) : 0;
    std::string text = std::to_string(size) + "-byte records: " +
                       count_of(static_cast<long long>(bytes / size), "whole record", "whole records");
    if (bytes % size != 0)
        report.warning(file_name, host,
                       text + ", and " + std::to_string(bytes % size) +
                           " bytes at the end that make no whole record (not read): the file is cut short, or it "
                           "is the file of the other GT version");
    else
        report.ok(file_name, host, text);

    // Reached after the file's own item has been added, so the file is reported on even when no
    // caller is known.
    if (!caller)
        return std::nullopt;
    std::string who = quoted(*caller);
    if (!search.found) {
        report.warning("caller", host,
                       who + " is not in " + file_name + ": the call would not be logged (is it the file of GT version " +
                           version + "?)");
        return std::nullopt;
    }
    std::string level(1, user_access_letter(record));
    // The index is raised by one for display, so that the first record is shown as record 1.
    std::string found = who + " found (record " + std::to_string(search.index + 1) + "), access level " + level;
    // The included case alone hands back the record, and check_board asks about the next call only
    // when it has one. A caller whose call would not be logged therefore gets no such item.
    switch (access_filter(record, config)) {
    case LookupResult::included:
        report.ok("caller", host, found + ": included in the bulletins");
        return record;
    case LookupResult::access_too_low:
        report.warning("caller", host,
                       found + " is above the minimum level " + std::string(1, config.min_access) +
                           ": the call would not be logged");
        break;
    case LookupResult::excluded:
        report.warning("caller", host, found + " is among the excluded levels: the call would not be logged");
        break;
    // These outcomes add no item here; a file that was not opened or read and a caller who was not
    // found have been reported above, from the search's own fields.
    case LookupResult::not_found:
    case LookupResult::unopened:
    case LookupResult::unreadable:
        break;
    }
    return std::nullopt;
}

// The day the log's calls belong to, and whether the next call turns it.
std::string log_day_words(const std::optional<DayLook>& look)
{
    // The log belongs to the board's day, which need not be today's. With the board at 4 March and
    // today 5 March, calls are told as "on 4 March" in date_text's form, with the remark that the
    // next call turns the day. "today" stands in when no board day is known.
    if (!look || look->outlook.board_day == 0)
        return "today";
    std::string words = "on " + date_text(stamp_date(look->outlook.board_day));
    DayVerdict verdict = look->outlook.verdict;
    if (verdict == DayVerdict::next_day || verdict == DayVerdict::gap)
        words += " (not today: the next call turns the day)";
    return words;
}

// What the log holds, read under its shared lock, which goes before
// anything else is looked at; a log that is not there is not made.
struct LogContents {
    // True for a log that is not there yet as well. False means that read_log_contents has already
    // reported why, so check_log adds nothing more.
    bool readable = false;
    // Put together without being reported, because check_log shows it as ok, as a warning, or
    // within the error about a log that cannot be written.
    std::string text;
    // Makes the item a warning; the whole records before the cut are still counted.
    bool cut_short = false;
};

// Reads the log through to count its records and calls. Trouble is reported here and returned as
// an empty LogContents; in the other cases the item is left to check_log.
LogContents read_log_contents(Report& report, const DosPath& dos, const HostPath& path, const std::string& on_day)
{
    const std::string& host = path.text;
    LockedFile log = open_locked(dos, LockKind::shared);
    switch (log.status) {
    case LockedOpen::missing:
        return {true, "not there yet: no call logged " + on_day + "; the next logged call creates it", false};
    case LockedOpen::timed_out:
        report.warning("ZELK.DAT", host, "held locked by another node longer than a run waits: check again");
        return {};
    case LockedOpen::failed:
        report.error("ZELK.DAT", host, "cannot be read: " + reason(log.error ? log.error : EIO));
        return {};
    case LockedOpen::locked:
        break;
    }
    // Two descriptors come back from the open: the records are read through the one from fresh,
    // while the one from fd is kept for its lock. Both have to stay open until the reader is done.
    UniqueFd held = std::move(log.fresh);
    UniqueFd lock = std::move(log.fd);
    long long size = host::state_of(held.get()).state.size;
    CallerLogReader reader;
    reader.attach(held.get());
    long long records = 0, calls = 0;
    while (std::optional<CallerRecord> record = reader.next()) {
        ++records;
        // The cast reads the stored count as unsigned: 40000 held as the signed 16-bit value
        // -25536 comes out as 40000 again, not as a number that lowers the sum.
        calls += static_cast<std::uint16_t>(record->calls_today);  // as --list shows the counts
    }
    // next() gives nothing both at the end of the log and after a failed read, so the error tells
    // the two apart. It is fetched before the reader is closed.
    int error = reader.read_error();
    reader.close();
    held.reset();
    // Let go of last, so that the shared lock covers the size and all the records, and a node that
    // waits for it is not held up by the reporting that follows.
    lock.reset();
    if (error != 0) {
        report.error("ZELK.DAT", host, "cannot be read: " + reason(error));
        return {};
    }
    LogContents out{true, count_of(records, "whole record", "whole records") + ", " +
                              count_of(calls, "call", "calls") + " " + on_day,
                    false};
    if (auto tail = size % static_cast<long long>(sizeof(CallerRecord)); tail != 0) {
        out.cut_short = true;
        out.text += ", and " + std::to_string(tail) +
                    " bytes of a record cut short at the end (left by a run that was stopped): the bulletins leave "
                    "them out, the next new caller's record replaces them";
    }
    return out;
}

// Reading comes before the test for writing, so that an error about writing can still say what the
// log holds.
void check_log(Report& report, const std::optional<DayLook>& look)
{
    DosPath dos = data_dir().file(caller_log_name);
    HostPath path = host_path(dos);
    const std::string& host = path.text;
    if (host.empty()) {
        report.error("ZELK.DAT", dos.text, unmapped_drive(dos));
        return;
    }
    LogContents contents = read_log_contents(report, dos, path, log_day_words(look));
    if (!contents.readable)
        return;
    // A log that is not there yet is tested too, since it counts as readable; the promise that the
    // next logged call creates it depends on this.
    WriteCheck check = check_open_for_writing(path, true);
    bool refused = check.refusal == FileRefusal::foreign_link;
    if (int error = check.error; error != 0) {
        report.error("ZELK.DAT", host,
                     (refused ? std::string("a link of another user in a folder others may write is not followed")
                              : "cannot be written: " + reason(error)) +
                         ": a call to be logged ends with exit code 1 (" + contents.text + ")");
        return;
    }
    if (contents.cut_short)
        report.warning("ZELK.DAT", host, contents.text);
    else
        report.ok("ZELK.DAT", host, contents.text);
}

// The next run of the same day finds the caller's record in the log: when
// the BBS has not raised the caller's count since, it is an incomplete
// logon (exit code 1) and nothing is logged.
void check_next_call(Report& report, const char* caller, const UserControlRecord& user,
                     const std::optional<DayLook>& look)
{
    if (!look || (look->outlook.verdict != DayVerdict::same_day && look->outlook.verdict != DayVerdict::node_behind))
        return;  // the log starts anew at the next call
    DosPath dos = data_dir().file(caller_log_name);
    CallerLogReader log;
    // Nothing is reported here, because check_log has run before and added an item for the log in
    // each of its outcomes.
    if (log.open(dos) != LogOpen::opened)
        return;
    // The log keeps 16 bits of the call count, so the user's total is cut to its low 16 bits
    // before the two are compared: 65539 calls become 3.
    const auto count = static_cast<std::uint16_t>(user_total_calls(user) & 0xFFFF);
    // Shared by the two places where a failed read can show: beside a record that was returned,
    // and after the loop has ended with none.
    auto unreadable = [&] {
        report.error("next call", host_path(dos).text,
                     "ZELK.DAT cannot be read: " + reason(log.read_error()) + ": a call to be logged ends with exit code 1");
    };
    while (std::optional<CallerRecord> record = log.next()) {
        if (log.read_error() != 0)
            return unreadable();
        // Both lengths are bounded: the record's name by its field, which may have no terminating
        // zero, and the caller's by 31 bytes, so a longer name is compared by its first 31.
        if (!same_name(record->name, ::strnlen(record->name, sizeof record->name), caller, ::strnlen(caller, 31)))
            continue;
        if (static_cast<std::uint16_t>(record->total_calls) == count)
            report.warning("next call", host_path(dos).text,
                           quoted(caller) + " has the call count " + std::to_string(count) +
                               " of the last logged call: the next run is an incomplete logon (exit code 1, "
                               "nothing logged) unless the BBS raises the count first");
        // The caller's first record settles the matter whether the counts match or not, so the
        // rest of the log is not read.
        return;
    }
    if (log.read_error() != 0)
        unreadable();
}

// N comes from the configuration field's own array type, so the path is cut at the field's end
// even when no zero ends it. Returns whether the bulletin would be written, which check_board adds
// up. A bulletin that is skipped is a warning here, as the others may still be written.
template <std::size_t N>
bool check_bulletin(Report& report, const char* item, const char (&field)[N])
{
    DosPath dos(std::string(field, ::strnlen(field, N)));
    if (names_none(field)) {
        report.warning(item, dos.text, "not written (NONE)");
        return false;
    }
    OutputPlan output = DosTextOutput::plan(dos);
    const std::string& host = output.host.text;
    const ReplacePlan& plan = output.plan;
    // A drive that is not mapped has no host path to show, so it is told with the DOS path before
    // the plan is looked at.
    if (host.empty()) {
        report.warning(item, dos.text, unmapped_drive(dos) + ": the bulletin would be skipped");
        return false;
    }
    const char* skipped = ": the bulletin would be skipped";
    // The first two starts end in a written bulletin and return true. The failed start leaves the
    // switch, and its error number is put into words below.
    switch (plan.start) {
    case ReplaceStart::ready:
        report.ok(item, host, plan.old.exists() ? "replaced at each write" : "created at the first write");
        return true;
    case ReplaceStart::in_place:
        report.ok(item, host,
                  "the folder takes no new files: the file is rewritten in place (a caller may see it half "
                  "written)");
        return true;
    case ReplaceStart::not_writable:
        report.warning(item, host,
                       std::string(plan.old.exists() && plan.old.kind != FileKind::plain
                                       ? "not a plain file (a folder, a device or a pipe)"
                                       : "read-only") +
                           skipped);
        return false;
    case ReplaceStart::refused_link:
        report.warning(item, host,
                       std::string("a link of another user in a folder others may write is not followed") + skipped);
        return false;
    case ReplaceStart::failed:
        break;
    }
    // The usual causes lie in the folder and not in the file, so they are told by the folder's
    // name, which is what the sysop has to mend. EACCES and EPERM both come down to a missing
    // right and share one text; other errors keep the system's own words.
    std::string why;
    if (plan.error == ENOENT)
        why = "the folder " + folder_of(host) + " does not exist";
    else if (plan.error == ENOTDIR)
        why = "a part of the path is not a folder";
    else if (plan.error == EACCES || plan.error == EPERM)
        why = "the folder " + folder_of(host) + " may not be written by the user running zelk";
    else
        why = reason(plan.error);
    report.warning(item, host, why + skipped);
    return false;
}

}  // namespace

// Returns the findings gathered so far when the environment or the configuration stops the check.
// Past those two, a failing step does not keep the others from running, so one check shows as many
// troubles as it can.
std::vector<CheckItem> check_board(const HostPath& program_file)
{
    Report report;
    if (!check_environment(report))
        return report.items;
    std::optional<ConfigRecord> checked = check_configuration(report, program_file);
    if (!checked)
        return report.items;
    // A copy of its own, because place is given its address on the next line: config has to stay
    // alive and in place for as long as place is used.
    ConfigRecord config = *checked;
    BoardPlace place{data_dir(), program_file, &config};
    if (std::optional<CheckItem> fs = data_folder_file_system(host_path(data_dir())))
        report.items.push_back(*fs);
    // May be empty, which check_log and check_next_call both allow for.
    std::optional<DayLook> look = check_day(report, place);
    check_program_file(report, program_file);
    std::optional<std::string> caller = check_caller_file(report);
    std::optional<UserControlRecord> user = check_users(report, config, caller);
    check_log(report, look);
    // check_users returns a record only after it has seen that there is a caller, so caller holds
    // a name whenever user is set.
    if (user)
        check_next_call(report, caller->c_str(), *user, look);
    // In the order a run writes them: yesterday's at a change of day, then today's.
    int written = 0;
    // Each true counts as 1, so written ends between 0 and 4. The calls are made even after one
    // has failed, as each adds its own item.
    written += check_bulletin(report, "yesterday ASCII", config.yesterday_ascii_path);
    written += check_bulletin(report, "yesterday ANSI", config.yesterday_ansi_path);
    written += check_bulletin(report, "today ASCII", config.today_ascii_path);
    written += check_bulletin(report, "today ANSI", config.today_ansi_path);
    // Paths set to NONE count as not written as well. Four warnings alone would leave the exit
    // code at 0; this item makes it 1.
    if (written == 0)
        report.error("bulletins", "", "none of the four bulletins would be written: set their paths in zelk CONFIG");
    return report.items;
}

namespace {

const char* level_word(CheckLevel level)
{
    return level == CheckLevel::ok ? "ok" : level == CheckLevel::warning ? "warning" : "error";
}

// Control bytes of a name become '?': one item stays one line, or one JSON
// string.
std::string printable(std::string text)
{
    // Bytes from 0x80 up are kept, since quoted() puts glyphs into the text. Without the cast they
    // could be negative where char is signed, pass as below 0x20 and be lost as '?'.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

// Widths are measured with size(), that is in bytes, so a line with glyphs of several bytes is
// folded somewhat earlier than its columns would ask for.
constexpr std::size_t line_width = 100;
// The sum of the two field widths, 8 and 16, in check_line's format. They have to be changed
// together, or folded lines no longer stand under the text.
constexpr std::size_t head_width = 24;

// `text` folded at spaces into lines of at most line_width columns: the
// first goes on after `first`, the others after an indent of head_width.
std::string folded(const std::string& first, const std::string& text)
{
    std::string out, line = first;
    std::size_t at = 0;
    // The bound takes in text.size() itself, where an empty text or one ending in a space yields
    // an empty word that is skipped. After the last word, at is one past the size and the loop
    // ends.
    while (at <= text.size()) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string_view word(text.data() + at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        bool fresh = line.empty() || line.back() == ' ';
        // With 90 columns used, a word of 9 makes exactly 100 with its space and stays, while one
        // of 10 makes 101 and starts a new line. A word on a fresh line is put there whatever its
        // length, so one that is too long runs over the width and is not split.
        if (!fresh && line.size() + 1 + word.size() > line_width) {
            out += line + "\n";
            line.assign(head_width, ' ');
            fresh = true;
        }
        if (!fresh)
            line += ' ';
        line += word;
    }
    // The last line gets no line break here; check_line adds it.
    return out + line;
}

}  // namespace

std::string check_line(const CheckItem& item)
{
    char head[64];
    // The format pads but does not cut to the columns: "yesterday ASCII" has 15 characters and
    // leaves one space before the path. The level's 8 columns leave one after "warning".
    std::snprintf(head, sizeof head, "%-8s%-16s", level_word(item.level), item.item.c_str());
    std::string first = head;
    std::string path = printable(item.path);
    std::string text = printable(item.text);
    if (path.empty())
        return folded(first, text) + "\n";
    // A path that leaves no room for the first words of the text stands on
    // a line of its own.
    if (first.size() + path.size() + 3 > line_width - 20)
        return first + path + "\n" + folded(std::string(head_width, ' '), text) + "\n";
    // With a head of 24 columns, a path of up to 53 bytes gets here: 24 + 53 + 3 for " - " is 80,
    // which leaves 20 columns for the first words. At 54 the path has gone onto its own line
    // above.
    return folded(first + path + " -", text) + "\n";
}

// Gives one object on a line of its own for each item, with no array around them, so a reader can
// take the output line by line. append_json_text writes the values, so the texts go in without
// passing through printable().
std::string check_json(const CheckItem& item)
{
    std::string out = "{\"level\":";
    append_json_text(out, level_word(item.level));
    out += ",\"item\":";
    append_json_text(out, item.item);
    out += ",\"path\":";
    append_json_text(out, item.path);
    out += ",\"message\":";
    append_json_text(out, item.text);
    return out + "}\n";
}

// Ends the program on every path: 2 for an option it does not know, 1 when an item is an error or
// the output cannot be written, else 0, warnings included.
void print_board_check(int count, char** options, const HostPath& program_file)
{
    bool json = count > 0 && std::strcmp(options[0], "--json") == 0;
    // One option is allowed if it is --json, else none. "--json extra" has a count of 2 and names
    // options[1]; "extra" alone has a count of 1 and names options[0].
    if (count > (json ? 1 : 0)) {
        diagnose(std::string("unknown option '") + options[json ? 1 : 0] +
                 "' after --check (zelk --help lists the options)");
        end_program(2);
    }
    std::vector<CheckItem> items = check_board(program_file);
    // The whole report is gathered before anything is written, so a single test covers the output.
    std::string out;
    bool failed = false;
    for (const CheckItem& item : items) {
        out += json ? check_json(item) : check_line(item);
        failed = failed || item.level == CheckLevel::error;
    }
    // stdout may hold the bytes back in its buffer, so a full disk or a closed pipe can show first
    // at the flush. Without that test the check could end with 0 although its report was lost.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        diagnose(std::string("cannot write the check: ") + system_error_text(errno));
        end_program(1);
    }
    end_program(failed ? 1 : 0);
}

}  // namespace zelk
