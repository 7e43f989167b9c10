/*
 * Moves the board's day to this machine's date on request and reports the result as plain lines.
 * The option check, the environment and the configuration come first, and each ends the program
 * before the board is touched if it fails. accept_this_date then does the change, and what follows
 * only words its outcome and picks the exit code.
 */
#include "run/date_acceptance.h"

#include <cerrno>
#include <cstdio>

#include "config/config_record.h"
#include "config/config_storage.h"
#include "dos/clock.h"
#include "dos/day_stamp.h"
#include "dos/diagnostics.h"
#include "dos/dos_path.h"
#include "dos/system_error.h"
#include "run/bbs_environment.h"
#include "run/day_turn.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

void say(const std::string& line)
{
    std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

void accept_board_date(int count, char** options, const HostPath& program_file)
{
    if (count > 0) {
        diagnose(std::string("unknown option '") + options[0] + "' after --accept-date (zelk --help lists the options)");
        end_program(2);
    }
    GtEnvironmentRead found = find_gt_environment();
    if (std::optional<int> code = tell_gt_environment_problem(found))
        end_program(*code);
    LoadResult loaded = load_config(program_file);
    // The place below points at this record, not at `loaded`, so it has to live until
    // accept_this_date is done with it.
    ConfigRecord stored = loaded.record;
    if (loaded.status == ConfigLoad::unreadable) {
        diagnose_file("cannot read the configuration from the program file", program_file, loaded.error);
        end_program(1);
    }
    std::int64_t now = clock_now();
    std::string today = date_text(stamp_date(day_stamp_of(now)));
    BoardPlace place{data_dir_of(found.environment), program_file, &stored};
    DateAccepted accepted = accept_this_date(place, now);
    const DayOutlook& was = accepted.outlook;
    // Day stamp 0 stands for a board without a day, so it is worded and not turned into a date.
    std::string board = was.board_day == 0 ? std::string("none yet") : date_text(stamp_date(was.board_day));
    switch (accepted.outcome) {
    case DateAccepted::Outcome::failed:
        diagnose_file_failure(accepted.failure);
        end_program(1);
    case DateAccepted::Outcome::nothing_to_do:
        say("the board's day is " + board + ", not after this machine's date " + today + ": nothing to accept");
        break;
    case DateAccepted::Outcome::accepted:
        say("the board's day was " + board + (was.machine.empty() ? "" : " (written by machine " + was.machine + ")") +
            "; it is now " + today + ", this machine's date");
        for (const RenamedDay& day : accepted.renamed)
            say("the day kept as " + day.from + " was written while the clock ran ahead: renamed " + day.to);
        say("the callers counted since stay in today's log");
        break;
    }
    // The writes in say are not checked one by one: an earlier failure stays in the stream's error
    // flag, and the flush brings out one still waiting in the buffer. Exit code 1 from here does
    // not undo a date already accepted.
    if (std::ferror(stdout) || std::fflush(stdout) != 0) {
        diagnose(std::string("cannot write the report: ") + system_error_text(errno));
        end_program(1);
    }
    end_program(0);
}

}  // namespace zelk
