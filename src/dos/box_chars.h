// The code page 437 bytes that draw boxes, shadows and shades, for the text
// screen and for the bulletins alike: both speak the PC's character set.
#pragma once

namespace zelk::box {

// Single lines all round.
constexpr char single_top_left = '\xDA', single_top_right = '\xBF';
constexpr char single_bottom_left = '\xC0', single_bottom_right = '\xD9';
constexpr char single_horizontal = '\xC4', single_vertical = '\xB3';

// Double lines all round.
constexpr char double_top_left = '\xC9', double_top_right = '\xBB';
constexpr char double_bottom_left = '\xC8', double_bottom_right = '\xBC';
constexpr char double_horizontal = '\xCD', double_vertical = '\xBA';

// Double lines across, single lines down: the bulletins' boxes and tables.
constexpr char across_top_left = '\xD5', across_top_right = '\xB8';
constexpr char across_bottom_left = '\xD4', across_bottom_right = '\xBE';
constexpr char across_left_tee = '\xC6', across_right_tee = '\xB5';
constexpr char across_down_tee = '\xD1', across_up_tee = '\xCF';

constexpr char full_block = '\xDB';
constexpr char upper_half_block = '\xDF';
constexpr char light_shade = '\xB0';

}  // namespace zelk::box
