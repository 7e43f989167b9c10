// The ANSI bulletin: code page 437 boxes on full-width coloured lines, the
// boxes in BkGnd1, everything around them in BkGnd2, each box shadowed to
// its right and below.
#pragma once
#include "bulletin/ansi_colors.h"
#include "bulletin/bulletin_text.h"
#include "bulletin/caller_log_reader.h"
#include "dos/text_output.h"

namespace zelk {

// Title box, caller table from the log's current position on, totals box.
void write_ansi_bulletin(DosTextOutput& out, const BulletinSettings& settings, const AnsiPalette& palette,
                         CallerLogReader& log);

// The whole file when there is no log to read.
void write_ansi_no_data(DosTextOutput& out, const BulletinSettings& settings, const AnsiPalette& palette);

}  // namespace zelk
