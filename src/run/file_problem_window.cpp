/*
 * Redraws a window the caller owns as a red notice naming a file.
 */
#include "run/file_problem_window.h"

#include "window/text_window.h"
#include "window/window_text.h"

namespace zelk {

void show_file_problem(TextWindow& window, Color headline_color, const char* headline, const DosPath& path)
{
    // Clearing comes first so that no earlier text stays around the two new lines.
    text_window_clear(window);
    text_window_set_colors(window, Background::red, Color::white);
    text_window_write(window, Column::centred, 1, Background::red, headline_color, headline);
    text_window_write(window, Column::centred, 3, Background::red, Color::yellow, path.text.c_str());
    text_window_show(window);
}

}  // namespace zelk
