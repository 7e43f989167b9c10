/*
 * Turns captured terminal text into a grid of cells and compares that grid with an expected
 * picture. parse_capture walks the bytes once, letting SGR escapes change a running colour state
 * and stamping that state on the characters it stores. PaneScreen then answers by 1-based row and
 * column, giving blanks or empty text for places it does not hold. pane_shows reads cells through
 * PaneScreen::at and gathers the differences into one test failure.
 */
#include "support/tmux_screen.h"

#include <sstream>

namespace zelk::test {
namespace {

using detail::decode_at;

// ANSI colour order is red-green-blue from bit 0, the PC's blue-green-red.
int pc_colour(int ansi) { return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// Bold is kept apart from the colour so that their order does not matter: 1;31 and 31;1 both store
// fg 4 with bold set, shown as 12.
struct SgrState {
    int fg = terminal_default;
    int bg = terminal_default;
    bool bold = false;  // with colours 30-37: their bright forms, as ANSI.SYS shows them
    bool blink = false;
    // Only 0-7 are brightened; the default -1, the bright 8-15 and the direct-colour value 1000
    // pass unchanged.
    int shown_fg() const { return bold && fg >= 0 && fg < 8 ? fg + 8 : fg; }
};

// An empty parameter counts as 0, so empty text gives {0} and ESC [ m resets just as ESC [ 0 m
// does; "1;;31" gives {1, 0, 31}. A colon separates like a semicolon.
std::vector<int> parameters(std::string_view text)
{
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';' || c == ':') {
            out.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    out.push_back(any ? value : 0);
    return out;
}

// A colour of the 256-colour palette as tmux may report the first sixteen.
int palette_colour(int index) { return index < 8 ? pc_colour(index) : index < 16 ? 8 + pc_colour(index - 8) : index; }

// Codes take effect from left to right on the state passed in, so in 31;0 the reset wins. A code
// without a branch here changes nothing.
void apply_sgr(SgrState& s, std::string_view text)
{
    std::vector<int> p = parameters(text);
    for (std::size_t i = 0; i < p.size(); ++i) {
        int n = p[i];
        if (n == 0)
            s = SgrState{};
        else if (n == 1)
            s.bold = true;
        else if (n == 22)
            s.bold = false;
        else if (n == 5 || n == 6)
            s.blink = true;
        else if (n == 25)
            s.blink = false;
        else if (n >= 30 && n <= 37)
            s.fg = pc_colour(n - 30);
        else if (n >= 90 && n <= 97)
            s.fg = 8 + pc_colour(n - 90);
        else if (n == 39)
            s.fg = terminal_default;
        else if (n >= 40 && n <= 47)
            s.bg = pc_colour(n - 40);
        else if (n >= 100 && n <= 107)
            s.bg = 8 + pc_colour(n - 100);
        else if (n == 49)
            s.bg = terminal_default;
        else if ((n == 38 || n == 48) && i + 1 < p.size()) {
            int colour = terminal_default;
            // The arguments are skipped together with the code, or they would be read as codes of
            // their own: in 38;5;1 the 5 would set blink and the 1 bold.
            if (p[i + 1] == 5 && i + 2 < p.size()) {
                colour = palette_colour(p[i + 2]);
                i += 2;
            } else if (p[i + 1] == 2) {
                colour = 1000;  // a direct colour: no PC colour at all
                i += 4;
            }
            (n == 38 ? s.fg : s.bg) = colour;
        }
    }
}

}  // namespace

// Each branch moves i past what it has read. The last one leaves that to decode_at, which has to
// advance i for the loop to end.
PaneScreen parse_capture(std::string_view captured)
{
    PaneScreen screen;
    SgrState state;  // tmux carries the colours over from one line to the next
    std::vector<PaneCell> row;
    for (std::size_t i = 0; i < captured.size();) {
        char c = captured[i];
        if (c == '\n') {
            screen.rows.push_back(std::move(row));
            // A moved-from vector is valid but its contents are unspecified, so it is emptied
            // before the next line uses it.
            row.clear();
            ++i;
        } else if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
            std::size_t end = i + 2;
            // A byte from 0x40 to 0x7E ends the sequence. Only those ending in m are acted on, the
            // others are stepped over. If the capture ends first, i lands past its size and the
            // loop stops.
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E))
                ++end;
            if (end < captured.size() && captured[end] == 'm')
                apply_sgr(state, captured.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == ']') {
            // An operating system command (a hyperlink): up to BEL or ST.
            std::size_t end = i + 2;
            while (end < captured.size() && captured[end] != '\a' &&
                   !(captured[end] == '\x1b' && end + 1 < captured.size() && captured[end + 1] == '\\'))
                ++end;
            // Steps over the terminator: one byte for BEL, two for ST, which is ESC and a
            // backslash.
            i = end + (end < captured.size() && captured[end] == '\a' ? 1 : 2);
        } else {
            row.push_back(PaneCell{decode_at(captured, i), state.shown_fg(), state.bg, state.blink});
        }
    }
    // A last line without a newline still becomes a row, while a capture that ends in a newline
    // gains no empty row.
    if (!row.empty())
        screen.rows.push_back(std::move(row));
    return screen;
}

// The bounds are checked while the numbers are signed, since row 0 less 1 would become a huge
// index. Rows may differ in length, so the column is checked against its own row.
PaneCell PaneScreen::at(int column, int row) const
{
    if (row < 1 || row > height())
        return {};
    const std::vector<PaneCell>& cells = rows[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(cells.size()))
        return {};
    return cells[static_cast<std::size_t>(column - 1)];
}

std::string PaneScreen::text(int row) const
{
    std::u32string chars;
    if (row >= 1 && row <= height())
        for (const PaneCell& cell : rows[static_cast<std::size_t>(row - 1)])
            chars += cell.ch;
    return utf8(chars);
}

std::string PaneScreen::printed(int row) const
{
    std::string line = text(row);
    // On a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line goes.
    // For "ab" and two blanks it gives 1 and the cut starts at 2.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// Rows are searched one at a time, so text that runs on from one row into the next is not found.
bool PaneScreen::contains(std::string_view text_utf8) const
{
    for (int row = 1; row <= height(); ++row)
        if (text(row).find(text_utf8) != std::string::npos)
            return true;
    return false;
}

std::string PaneScreen::dump() const
{
    std::string out;
    for (int row = 1; row <= height(); ++row)
        out += "\n  |" + text(row) + "|";
    return out;
}

::testing::AssertionResult pane_shows(const PaneScreen& screen, const Picture& picture)
{
    auto colour_name = [](int c) { return c == terminal_default ? std::string("default") : std::to_string(c); };
    if (picture.chars.size() != picture.colors.size())
        return ::testing::AssertionFailure() << "picture has " << picture.chars.size() << " character rows and "
                                             << picture.colors.size() << " colour rows";
    std::ostringstream wrong;
    int mismatches = 0;
    for (std::size_t r = 0; r < picture.chars.size(); ++r) {
        const std::u32string chars = utf32(picture.chars[r]);
        const std::string& colours = picture.colors[r];
        // A colour letter stands for one character, not one byte, so the row is decoded before
        // counting: a box-drawing character is three bytes of UTF-8 but has one letter.
        if (chars.size() != colours.size())
            return ::testing::AssertionFailure() << "picture row " << r << " has " << chars.size()
                                                 << " characters and " << colours.size() << " colours";
        const int screen_row = picture.top + static_cast<int>(r);
        for (std::size_t c = 0; c < chars.size(); ++c) {
            const int column = picture.left + static_cast<int>(c);
            const PaneCell got = screen.at(column, screen_row);
            std::string problem;
            // A middle dot in the picture accepts whatever character is there; its colours are
            // still checked.
            if (chars[c] != U'·' && got.ch != chars[c])
                problem = " character '" + utf8(std::u32string(1, chars[c])) + "', got '" +
                          utf8(std::u32string(1, got.ch)) + "'";
            const char letter = colours[c];
            // A dot leaves the colours and the blinking unchecked. Any other letter must be in the
            // legend, and then blink is compared even where both colours are any_colour.
            if (letter != '.') {
                auto found = picture.legend.find(letter);
                if (found == picture.legend.end())
                    return ::testing::AssertionFailure() << "colour letter '" << letter << "' is not in the legend";
                const CellColours& want = found->second;
                std::string off;
                if (want.fg != any_colour && got.fg != want.fg)
                    off += " text " + colour_name(want.fg) + ", got " + colour_name(got.fg) + ";";
                if (want.bg != any_colour && got.bg != want.bg)
                    off += " background " + colour_name(want.bg) + ", got " + colour_name(got.bg) + ";";
                if (got.blink != want.blink)
                    off += want.blink ? " blinking, got steady;" : " steady, got blinking;";
                if (!off.empty())
                    problem += (problem.empty() ? "" : ";") + off;
            }
            if (problem.empty())
                continue;
            // Counting goes on past the sixteenth difference, so the total is right while the
            // message stays short.
            if (++mismatches <= 16)
                wrong << "\n  column " << column << " row " << screen_row << ": want" << problem;
        }
    }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " cells differ:" << wrong.str() << "\nthe pane shows:"
                                         << screen.dump();
}

}  // namespace zelk::test
