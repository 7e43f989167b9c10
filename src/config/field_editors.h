// The editors of the single settings, one per key of the configuration menu.
// Each changes only its own field of config() and returns to the menu, which
// puts its image back over whatever window the editor opened.
#pragma once

namespace zelk {

enum class BulletinFile { yesterday_ascii, yesterday_ansi, today_ascii, today_ansi };
enum class YesNoSetting { totals_box, clear_screen };

void edit_bbs_name();                        // empty: "Unknown BBS"
void edit_bulletin_path(BulletinFile file);  // empty: "NONE"; else a full path, stored upper case
void edit_min_access();                      // empty: "z"
void edit_excluded_levels();                 // empty: "NONE"
void ask_yes_no(YesNoSetting setting);       // "n" or "N": 'N'; any other key: 'Y'
void toggle_ascii_bits();                    // '7' becomes '8', anything else '7'
void select_gt_version();                    // starts on the first option; Enter stores it

}  // namespace zelk
