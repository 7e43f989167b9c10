// The ASCII bulletin: boxes of "+", "-" and "|" in the 7-bit set, code page
// 437 box characters in the 8-bit set.
#pragma once
#include "bulletin/bulletin_text.h"
#include "bulletin/caller_log_reader.h"
#include "dos/text_output.h"

namespace zelk {

enum class AsciiSet { seven_bit, eight_bit };

AsciiSet ascii_set(const ConfigRecord& config);

// Title box, caller table from the log's current position on, totals box.
void write_ascii_bulletin(DosTextOutput& out, const BulletinSettings& settings, AsciiSet set,
                          CallerLogReader& log);

// The whole file when there is no log to read.
void write_ascii_no_data(DosTextOutput& out, const BulletinSettings& settings, AsciiSet set);

}  // namespace zelk
