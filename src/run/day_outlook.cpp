/*
 * Picks the board's day, from ZELK.DAY when plausible and else from the program file, then
 * compares it with today to reach a verdict.
 */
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
    // Negative when the board is behind: board on 4 March, today 5 March gives -1, next_day; 3
    // March gives -2, a gap.
    int ahead = days_between(today, stamp_date(board_day));
    if (ahead == 0)
        return DayVerdict::same_day;
    if (ahead == -1)
        return DayVerdict::next_day;
    return DayVerdict::gap;
}

}  // namespace

DayOutlook day_outlook(const BoardDay& board, std::uint32_t program_bits, std::int64_t now)
{
    DayOutlook out;
    Date today = stamp_date(day_stamp_of(now));
    std::int64_t program_day = trusted_day(program_bits, now);
    std::int64_t file_day = board.file == DayFile::read ? trusted_day(board.bits, now) : 0;
    // A file read with zero bits counts as untrusted too; a missing one does not.
    out.day_file_untrusted = board.file == DayFile::damaged || (board.file == DayFile::read && file_day == 0);
    out.from_program_file = file_day == 0;
    out.board_day = file_day != 0 ? file_day : program_day;
    if (file_day != 0)
        out.machine = board.machine;
    // With no day, 0 skips the node_behind branch and verdict_for answers gap; later days never
    // reach verdict_for.
    int ahead = out.board_day == 0 ? 0 : days_between(today, stamp_date(out.board_day));
    if (ahead > 0) {
        out.verdict = DayVerdict::node_behind;
        out.days_behind = ahead;
        return out;
    }
    out.verdict = verdict_for(out.board_day, today);
    return out;
}

}  // namespace zelk
