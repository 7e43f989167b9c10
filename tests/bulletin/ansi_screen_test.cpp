// The ANSI bulletins as a caller's terminal shows them: each file is fed
// through a terminal emulator of 80 x 25 and every cell is compared with the
// picture the layout describes (the character of every cell, the background
// of every cell, the foreground of every visible character).
#ifdef ZELK_HAVE_VTERM
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"

namespace zelk {
namespace {

using namespace test;

constexpr int rows = 25, cols = 80;
constexpr int untouched = -1;  // the terminal's own default background

// A code page 437 byte as the terminal's font shows it.
char32_t from_cp437(unsigned char c)
{
    switch (c) {
    case 0xB0: return U'\u2591';
    case 0xB3: return U'\u2502';
    case 0xB5: return U'\u2561';
    case 0xB8: return U'\u2555';
    case 0xBA: return U'\u2551';
    case 0xBB: return U'\u2557';
    case 0xBC: return U'\u255D';
    case 0xBE: return U'\u255B';
    case 0xC6: return U'\u255E';
    case 0xC8: return U'\u255A';
    case 0xC9: return U'\u2554';
    case 0xCD: return U'\u2550';
    case 0xCF: return U'\u2567';
    case 0xD1: return U'\u2564';
    case 0xD4: return U'\u2558';
    case 0xD5: return U'\u2552';
    case 0xDB: return U'\u2588';
    case 0xDF: return U'\u2580';
    default: return c < 0x80 ? c : U'\uFFFD';
    }
}

std::string utf8(const std::string& cp437)
{
    std::string out;
    for (unsigned char c : cp437) {
        char32_t u = from_cp437(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// PC colour numbers swap red and blue against the ANSI palette.
int ansi_index(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

struct Cell {
    char32_t ch = U' ';
    int fg = 0;
    int bg = untouched;
};

struct Picture {
    Cell cells[rows][cols];

    // A whole line erased in background `bg`.
    void line(int row, int bg)
    {
        for (Cell& c : cells[row])
            c = Cell{U' ', 0, bg};
    }
    void text(int row, int col, std::u32string_view s, int fg, int bg)
    {
        for (char32_t ch : s)
            cells[row][col++] = Cell{ch, fg, bg};
    }
    void run(int row, int from, int to, char32_t ch, int fg, int bg)
    {
        for (int col = from; col <= to; ++col)
            cells[row][col] = Cell{ch, fg, bg};
    }
};

class Terminal {
public:
    Terminal() : vt_(vterm_new(rows, cols))
    {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
    }
    ~Terminal() { vterm_free(vt_); }

    void feed(const std::string& cp437)
    {
        std::string bytes = utf8(cp437);
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }

    void expect(const Picture& picture)
    {
        int mismatches = 0;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
                const Cell& want = picture.cells[row][col];
                char32_t ch = cell.chars[0] ? cell.chars[0] : U' ';
                int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? untouched : cell.bg.indexed.idx;
                int fg = cell.fg.indexed.idx;
                bool ok = ch == want.ch && bg == (want.bg == untouched ? untouched : ansi_index(want.bg));
                if (ok && ch != U' ')
                    ok = VTERM_COLOR_IS_INDEXED(&cell.fg) && fg == ansi_index(want.fg);
                if (!ok && ++mismatches <= 20)
                    ADD_FAILURE() << "row " << row << " col " << col << ": U+" << std::hex
                                  << static_cast<unsigned>(ch) << " fg " << std::dec << fg << " bg " << bg
                                  << ", expected U+" << std::hex << static_cast<unsigned>(want.ch) << std::dec
                                  << " fg " << ansi_index(want.fg) << " bg "
                                  << (want.bg == untouched ? untouched : ansi_index(want.bg));
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// Every slot a colour of its own, so that each one can be told apart.
enum : int { headr = 2, bbs = 14, subject = 9, user = 4, home = 5, calls = 11, border = 0, shadow = 8 };
enum : int { inside = 7, outside = 3 };

void colour(ConfigRecord& config)
{
    const std::int16_t slots[10] = {headr, bbs, subject, user, home, calls, border, shadow, inside, outside};
    for (int i = 0; i < 10; ++i)
        config.colors[i] = slots[i];
}

// A text box of the margin rule, L characters of text, on four rows.
void text_box(Picture& p, int row, int margin, std::u32string_view words, std::u32string_view value)
{
    int l = static_cast<int>(words.size() + value.size());
    for (int r = row; r < row + 4; ++r)
        p.line(r, outside);
    p.text(row, margin, U"\u2552", border, inside);
    p.run(row, margin + 1, margin + l + 2, U'\u2550', border, inside);
    p.text(row, margin + l + 3, U"\u2555", border, inside);
    p.text(row + 1, margin, U"\u2502", border, inside);
    p.text(row + 1, margin + 1, U" ", headr, inside);
    p.text(row + 1, margin + 2, words, headr, inside);
    p.text(row + 1, margin + 2 + static_cast<int>(words.size()), value, bbs, inside);
    p.text(row + 1, margin + l + 2, U" ", bbs, inside);
    p.text(row + 1, margin + l + 3, U"\u2502", border, inside);
    p.text(row + 1, margin + l + 4, U"\u2588", shadow, outside);
    p.text(row + 2, margin, U"\u2558", border, inside);
    p.run(row + 2, margin + 1, margin + l + 2, U'\u2550', border, inside);
    p.text(row + 2, margin + l + 3, U"\u255B", border, inside);
    p.text(row + 2, margin + l + 4, U"\u2588", shadow, outside);
    p.run(row + 3, margin + 5, margin + l + 4, U'\u2580', shadow, outside);
}

void table_rule(Picture& p, int row, char32_t left, char32_t joint, char32_t right)
{
    p.run(row, 2, 76, U'\u2550', border, inside);
    p.text(row, 2, std::u32string(1, left), border, inside);
    for (int col : {32, 62, 69})
        p.text(row, col, std::u32string(1, joint), border, inside);
    p.text(row, 76, std::u32string(1, right), border, inside);
}

void caller_row(Picture& p, int row, std::u32string_view name, std::u32string_view city, std::u32string_view today,
                std::u32string_view total)
{
    p.line(row, outside);
    p.run(row, 2, 76, U' ', user, inside);
    for (int col : {2, 32, 62, 69, 76})
        p.text(row, col, U"\u2502", border, inside);
    p.text(row, 4, name, user, inside);
    p.text(row, 34, city, home, inside);
    p.text(row, 64, today, calls, inside);
    p.text(row, 71, total, calls, inside);
    p.text(row, 77, U"\u2588", shadow, outside);
}

TEST(AnsiScreen, TodaysBulletinPutsBoxesSeparatorsShadowsAndColoursInTheirColumns)
{
    BoardOnDriveB board;
    colour(board.config);
    BoardOnDriveB::set(board.config.today_ansi_path, "B:\\TODAY.ANS");
    board.write_log(caller_record("JOHN SMITH", "SPRINGFIELD, IL", 120, 1) +
                    caller_record("MARY JONES", "DALLAS, TX", 7, 3) +
                    caller_record("BOB", "AKRON, OH", 1001, 2));
    write_today_bulletins(board.config, board.data_dir);

    Terminal terminal;
    terminal.feed(read_file(board.file("TODAY.ANS")));

    Picture p;
    p.line(0, outside);
    text_box(p, 1, 23, U"Todays Callers At ", U"Unknown BBS");
    p.line(5, outside);

    for (int row = 6; row <= 14; ++row)
        p.line(row, outside);
    p.run(6, 3, 75, U'\u2550', border, inside);
    p.text(6, 2, U"\u2552", border, inside);
    p.text(6, 76, U"\u2555", border, inside);
    p.text(7, 2, U"\u2502      Callers Log-in                   Calling                Times On  ", border, inside);
    p.text(7, 3, U"      Callers Log-in                   Calling                Times On  ", subject, inside);
    p.text(7, 75, U" \u2502", border, inside);
    p.text(8, 2, U"\u2502", border, inside);
    p.text(8, 3, U"           Name                         From                Today  Total ", subject, inside);
    p.text(8, 76, U"\u2502", border, inside);
    p.text(8, 77, U"\u2588", shadow, outside);
    table_rule(p, 9, U'\u255E', U'\u2564', U'\u2561');
    p.text(9, 77, U"\u2588", shadow, outside);
    caller_row(p, 10, U"JOHN SMITH", U"SPRINGFIELD, IL", U"   1", U" 120");
    caller_row(p, 11, U"MARY JONES", U"DALLAS, TX", U"   3", U"   7");
    caller_row(p, 12, U"BOB", U"AKRON, OH", U"   2", U"1001");
    table_rule(p, 13, U'\u2558', U'\u2567', U'\u255B');
    p.text(13, 77, U"\u2588", shadow, outside);
    p.run(14, 11, 77, U'\u2580', shadow, outside);
    p.line(15, outside);
    text_box(p, 16, 28, U"Total Calls Today ", U"6");
    p.line(20, outside);  // the last erase before the reset
    terminal.expect(p);
}

TEST(AnsiScreen, YesterdaysNoDataBoxStandsAtColumnSixteenWithItsShadow)
{
    BoardOnDriveB board;
    colour(board.config);
    BoardOnDriveB::set(board.config.yesterday_ansi_path, "B:\\YESTER.ANS");
    write_yesterday_bulletins(board.config, board.data_dir);

    Terminal terminal;
    terminal.feed(read_file(board.file("YESTER.ANS")));

    Picture p;
    for (int row = 0; row <= 21; ++row)
        p.line(row, outside);
    p.text(7, 16, U"\u2554", border, inside);
    p.run(7, 17, 55, U'\u2550', border, inside);
    p.text(7, 56, U"\u2557", border, inside);
    for (int row = 8; row <= 12; ++row) {
        p.run(row, 16, 56, U' ', border, inside);
        p.text(row, 16, U"\u2551", border, inside);
        p.text(row, 56, U"\u2551", border, inside);
    }
    p.text(9, 18, U"     No Data Currently On File       ", subject, inside);
    p.text(11, 18, U"       For Yesterdays Callers        ", subject, inside);
    p.text(13, 16, U"\u255A", border, inside);
    p.run(13, 17, 55, U'\u2550', border, inside);
    p.text(13, 56, U"\u255D", border, inside);
    for (int row = 9; row <= 13; ++row)
        p.run(row, 57, 58, U'\u2588', shadow, outside);
    p.run(14, 25, 58, U'\u2588', shadow, outside);
    terminal.expect(p);
}

}  // namespace
}  // namespace zelk
#endif
