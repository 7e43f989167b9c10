#include "run/day_outlook.h"

namespace zelk {
namespace {

// A stored day, or 0 for none (never run, or nothing a working clock wrote).
std::int64_t trusted_day(std::uint32_t bits, std::int64_t now)
{
    if (bits == 0)
        return 0;
    std::int64_t day = day_from_stored_bits(bits, now);
    return plausible_day(day, now) ? day : 0;
}

DayVerdict verdict_for(std::int64_t board_day, Date today)
{
    if (board_day == 0)
        return DayVerdict::gap;
    int ahead = days_between(today, stamp_date(board_day));
    if (ahead == 0)
        return DayVerdict::same_day;
    if (ahead == -1)
        return DayVerdict::next_day;
    return DayVerdict::gap;
}

}  // namespace

DayOutlook day_outlook(const BoardDay& board, std::uint32_t program_bits, std::int64_t now,
                       const std::string& machine)
{
    DayOutlook out;
    Date today = stamp_date(day_stamp_of(now));
    std::int64_t program_day = trusted_day(program_bits, now);
    std::int64_t file_day = board.file == DayFile::read ? trusted_day(board.bits, now) : 0;
    out.day_file_untrusted = board.file == DayFile::damaged || (board.file == DayFile::read && file_day == 0);

    if (file_day == 0) {
        out.board_day = program_day;
        out.from_program_file = true;
        out.verdict = verdict_for(program_day, today);
        return out;
    }
    out.board_day = file_day;
    int ahead = days_between(today, stamp_date(file_day));
    if (ahead > 0) {
        bool this_machine = board.machine.empty() || board.machine == machine;
        if (!this_machine) {
            out.verdict = DayVerdict::machine_behind;
            out.other_machine = board.machine;
            out.days_behind = ahead;
            return out;
        }
        // This machine's own clock was ahead and is set right again: a turn.
        // Unless this very copy has already had today as its day, which no
        // run on this machine could follow with a later day written by a
        // clock that is now behind it: the file is not to be trusted.
        if (program_day != 0 && stamp_date(program_day) == today) {
            out.day_file_untrusted = true;
            out.board_day = program_day;
            out.from_program_file = true;
            out.verdict = DayVerdict::same_day;
            return out;
        }
    }
    out.verdict = verdict_for(file_day, today);
    return out;
}

}  // namespace zelk
