// Portable: built into the Windows test program too (tests/windows.cmake).
#include "config_test_support.h"

#include "config/config_storage.h"
#include "support/console_setup.h"
#include "window/key_values.h"
#include "window/program_exit.h"
#include "config/config_screen.h"

namespace zelk::test {

std::vector<int> keys_of(std::string_view text)
{
    std::vector<int> keys;
    // Read as unsigned, so that characters from 0x80 up do not reach the conversion as negative
    // numbers.
    for (unsigned char c : text)
        keys.push_back(key_value_for_char(c));
    return keys;
}

void ConfigTest::reset()
{
    backend = ScriptedBackend{};
    watch.follow(backend);
    set_console_backend(&backend);
    install_exit_handler(nullptr);
    test::screen_clear_all();
    console_reset();
    config() = default_config();
}

// The backend is a member of the fixture and is destroyed soon after this, so it is detached last,
// once the console has been reset.
void ConfigTest::TearDown()
{
    install_exit_handler(nullptr);
    console_reset();
    set_console_backend(nullptr);
}

// Adds behind the keys already queued, so calls can be mixed with press() and are read in the
// order written.
void ConfigTest::type(std::string_view text)
{
    for (int key : keys_of(text))
        backend.keys.push_back(key);
}

int ConfigTest::run_screen()
{
    return run_as_screen([] { config_screen(); });
}

void ConfigWithProgramFile::reset()
{
    ConfigTest::reset();
    write_file(program, program_bytes);
    set_program_path(HostPath(program));
}

// Colours of the menu: the cyan screen with its yellow border, the blue box,
// white labels, light cyan item numbers, yellow values.
constexpr std::uint8_t on_cyan = 0x3E;
// The high digit is the background and the low one the foreground: 0x1E is yellow (E) on blue (1).
constexpr std::uint8_t box = 0x1E;
constexpr std::uint8_t label = 0x1F;
constexpr std::uint8_t number = 0x1B;
constexpr std::uint8_t box_shadow = 0x10;  // black blocks on the box's blue

Picture menu_without_values()
{
    Picture s = Picture::over_screen();
    s.frame(1, 1, 80, 25, 1, on_cyan);
    s.fill(10, 2, 72, 23, ' ', box);
    // The shadow lies just outside the box, in columns 73 and 74 and in row 24. It starts at row 2
    // + 4 = 6 and, below, at column 10 + 9 = 19.
    s.fill(73, 6, 74, 23, 0xDB, box_shadow);  // 21 rows span: a fifth is 4
    s.fill(19, 24, 74, 24, 0xDB, box_shadow); // 62 columns span: 9

    // The pieces of this line join without gaps: "S)" takes columns 13 and 14, the next piece
    // starts at 15, and its 12 characters lead to 27. A changed text moves the ones after it.
    s.text(13, 23, "S)", label);
    s.text(15, 23, "ave and Exit", box);
    s.text(27, 23, "   [ESC] ", label);
    s.text(36, 23, "Abort and Exit", box);
    s.text(50, 23, "   D)", label);
    s.text(55, 23, "os Shell", box);

    s.text(33, 2, "ZELK Configuration", box);

    // The members share their names with two colour constants; in the loop below, the plain names
    // are the colours and item.number and item.label the texts.
    struct Item {
        int row;
        const char* number;
        const char* label;
    } items[] = {
        {3, "1.", "Your BBS Name:"},
        {5, "2.", "Yesterday ASCII:"},
        {7, "3.", "Yesterday ANSI:"},
        {9, "4.", "Today ASCII:"},
        {11, "5.", "Today ANSI:"},
        {13, "6.", "Configure ANSI Colors"},
        {15, "8.", "Exclude Access Lvls"},
        {17, "9.", "Include Total Calls"},
        {19, "B.", "Use 7 or 8 Bit Characters for ASCII Bulletin?"},
        {21, "C.", "GT Version:"},
    };
    for (const Item& item : items) {
        s.text(12, item.row, item.number, number);
        s.text(14, item.row, std::string(" ") + item.label, label);
    }
    // Items 7 and A stand to the right of items 6 and 9 in the same rows, so they do not fit the
    // table above.
    s.text(44, 13, "7. ", number);
    s.text(47, 13, "Minimum Access:", label);
    s.text(42, 17, "A. ", number);
    s.text(45, 17, "Add ANSI Clear Screen? ", label);
    return s;
}

namespace {
// Longer text comes back whole, not cut; the test also keeps width - text.size() from wrapping
// around below zero.
std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}
}  // namespace

Picture menu_with(const MenuValues& v)
{
    Picture s = menu_without_values();
    // 36 characters from column 32 end at 67 and the 40 of a path at 71, both inside the box,
    // whose last column is 72.
    s.text(32, 3, padded(v.bbs_name, 36), box);
    // The paths take every second row: 5, 7, 9 and 11, beside items 2 to 5.
    for (int i = 0; i < 4; ++i)
        s.text(32, 5 + 2 * i, padded(v.paths[i], 40), box);
    s.text(64, 13, std::string(1, v.min_access), box);
    s.text(36, 15, padded(v.excluded, 36), box);
    s.text(36, 17, v.totals, box);
    s.text(68, 17, v.clear, box);
    s.text(62, 19, std::string(1, v.bits), box);
    s.text(29, 21, v.version, box);
    return s;
}

namespace {
// The editor's window as it must show (screen columns 2 to 79, rows 5 to 20),
// row by row from the first cell that is not a blank of the window. Colour
// letters, a text colour's slot on BkGnd1: h Headr, n BBS Name, s Subject,
// u User, o Home, c #Calls, b Border; on BkGnd2: d Shadow, w white (the
// window's own blanks and its help line). Shadow blocks stand on the outer
// background, as in the bulletin itself; the blank after the title box's
// left bar is not seen, but takes the border's colour.
struct ShownRow {
    int row, column;
    const char* chars;
    const char* colors;
};
const ShownRow color_editor_rows[] = {
    {6, 23, "╒═══════════════════════════════════╕",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {7, 23, "│ Todays Callers At The Unknown BBS │█",
            "bbhhhhhhhhhhhhhhhhhnnnnnnnnnnnnnnnnnbd"},
    {8, 23, "╘═══════════════════════════════════╛█",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbd"},
    {9, 31, "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
            "dddddddddddddddddddddddddddddd"},
    {11, 4, "╒════════════════════════════════════════════════════════════════════════╕",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {12, 4, "│        Callers Log-in                  Calling               Times On  │",
            "bssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssb"},
    {13, 4, "│             Name                        From               Today Total │█",
            "bssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssbd"},
    {14, 4, "╞════════════════════════════╤═════════════════════════════╤══════╤══════╡█",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbd"},
    {15, 4, "│ Revararar Varedoduz        │ Bucksnort, TN               │    4 │  491 │█",
            "buuuuuuuuuuuuuuuuuuuuuuuuuuuubooooooooooooooooooooooooooooobcccccbbcccccbbd"},
    {16, 4, "│ Morton Pell                │ Washington, DC              │   11 │ 1279 │█",
            "buuuuuuuuuuuuuuuuuuuuuuuuuuuubooooooooooooooooooooooooooooobcccccbbcccccbbd"},
    {17, 4, "╘════════════════════════════╧═════════════════════════════╧══════╧══════╛█",
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbd"},
    {18, 14, "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
             "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},
    {20, 6, "Use F1 thru F10 to change Colors   [ESC] To Exit   ALT-R Reset Colors",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
};
}  // namespace

void draw_color_editor(Picture& s, const std::int16_t (&colors)[10])
{
    // Slots: 0 Headr, 1 BBS Name, 2 Subject, 3 User, 4 Home, 5 #Calls,
    // 6 Border, 7 Shadow, 8 BkGnd1, 9 BkGnd2.
    auto attr = [&](int foreground, int background_slot) {
        return static_cast<std::uint8_t>(((colors[background_slot] & 7) << 4) | (foreground & 0x8F));
    };
    auto colours_of = [&](char letter) -> std::uint8_t {
        switch (letter) {
        case 'h': return attr(colors[0], 8);
        case 'n': return attr(colors[1], 8);
        case 's': return attr(colors[2], 8);
        case 'u': return attr(colors[3], 8);
        case 'o': return attr(colors[4], 8);
        case 'c': return attr(colors[5], 8);
        case 'b': return attr(colors[6], 8);
        case 'd': return attr(colors[7], 9);
        case 'w': return attr(15, 9);
        }
        ADD_FAILURE() << "no colours for the letter " << letter;
        return 0;
    };
    s.frame(1, 4, 80, 21, 1, 0x0F);
    s.fill(2, 5, 79, 20, ' ', attr(15, 9));
    for (const ShownRow& shown : color_editor_rows) {
        const std::u32string cells = utf32(shown.chars);
        const std::string letters = shown.colors;
        if (cells.size() != letters.size())
            ADD_FAILURE() << "row " << shown.row << " has " << cells.size() << " cells and " << letters.size()
                          << " colour letters";
        for (std::size_t i = 0; i < cells.size() && i < letters.size(); ++i)
            s.draw(shown.column + static_cast<int>(i), shown.row, cells.substr(i, 1),
                   CellColours(colours_of(letters[i])));
    }

    s.fill(2, 22, 79, 23, ' ', 0x30);
    s.text(2, 22, " F1      F2      F3      F4      F5      F6      F7      F8      F9      F10", 0x30);
    s.text(2, 23, "Headr BBS Name Subject  User    Home   #Calls  Border  Shadow  BkGnd1  BkGnd2", 0x30);
}

}  // namespace zelk::test
