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

void ConfigTest::TearDown()
{
    install_exit_handler(nullptr);
    console_reset();
    set_console_backend(nullptr);
}

void ConfigTest::type(std::string_view text)
{
    for (int key : keys_of(text))
        backend.keys.push_back(key);
}

int ConfigTest::run_screen()
{
    return run_to_exit([] { config_screen(); });
}

void ConfigWithProgramFile::reset()
{
    ConfigTest::reset();
    write_file(program, program_bytes);
    set_program_path(program);
}

// Colours of the menu: the cyan screen with its yellow border, the blue box,
// white labels, light cyan item numbers, yellow values.
constexpr std::uint8_t on_cyan = 0x3E;
constexpr std::uint8_t box = 0x1E;
constexpr std::uint8_t label = 0x1F;
constexpr std::uint8_t number = 0x1B;
constexpr std::uint8_t box_shadow = 0x10;  // black blocks on the box's blue

Picture menu_without_values()
{
    Picture s = Picture::over_screen();
    s.frame(1, 1, 80, 25, 1, on_cyan);
    s.fill(10, 2, 72, 23, ' ', box);
    s.fill(73, 6, 74, 23, 0xDB, box_shadow);  // 21 rows span: a fifth is 4
    s.fill(19, 24, 74, 24, 0xDB, box_shadow); // 62 columns span: 9

    s.text(13, 23, "S)", label);
    s.text(15, 23, "ave and Exit", box);
    s.text(27, 23, "   [ESC] ", label);
    s.text(36, 23, "Abort and Exit", box);
    s.text(50, 23, "   D)", label);
    s.text(55, 23, "os Shell", box);

    s.text(33, 2, "ZELK Configuration", box);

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
    s.text(44, 13, "7. ", number);
    s.text(47, 13, "Minimum Access:", label);
    s.text(42, 17, "A. ", number);
    s.text(45, 17, "Add ANSI Clear Screen? ", label);
    return s;
}

namespace {
std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}
}  // namespace

Picture menu_with(const MenuValues& v)
{
    Picture s = menu_without_values();
    s.text(32, 3, padded(v.bbs_name, 36), box);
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

void draw_color_editor(Picture& s, const std::int16_t (&colors)[10])
{
    auto attr = [&](int foreground_slot, int background_slot) {
        return static_cast<std::uint8_t>(((colors[background_slot] & 7) << 4) | (colors[foreground_slot] & 0x8F));
    };
    s.frame(1, 4, 80, 21, 1, 0x0F);
    s.fill(2, 5, 79, 20, ' ', static_cast<std::uint8_t>(((colors[9] & 7) << 4) | 15));

    // The rows of the preview, in the editor's own columns and rows (screen
    // column c + 1, row r + 4). Slots: 0 Headr, 1 BBS Name, 2 Subject,
    // 3 User, 4 Home, 5 #Calls, 6 Border, 7 Shadow, 8 BkGnd1, 9 BkGnd2.
    struct Run {
        int row, column;
        std::string text;
        int foreground, background;
    };
    const std::string d5 = "\xD5", b8 = "\xB8", d4 = "\xD4", be = "\xBE", cd = "\xCD", b3 = "\xB3";
    const std::string c6 = "\xC6", b5 = "\xB5", d1 = "\xD1", cf = "\xCF", db = "\xDB", df = "\xDF";
    std::vector<Run> runs = {
        {2, 22, d5 + rep(cd, 35) + b8, 6, 8},
        {3, 22, b3, 6, 8},
        {3, 23, " ", 6, 8},  // the blank's colour is not seen; the border's is used
        {3, 24, "Todays Callers At", 0, 8},
        {3, 41, " The Unknown BBS ", 1, 8},
        {3, 58, b3, 6, 8},
        {3, 59, db, 7, 9},  // a full block shows no background; the outer one is used
        {4, 22, d4 + rep(cd, 35) + be, 6, 8},
        {4, 59, db, 7, 9},
        {5, 30, rep(df, 30), 7, 9},
        {7, 3, d5 + rep(cd, 72) + b8, 6, 8},
        {8, 3, b3, 6, 8},
        {8, 4, "        Callers Log-in                  Calling               Times On  ", 2, 8},
        {8, 76, b3, 6, 8},
        {9, 3, b3, 6, 8},
        {9, 4, "             Name                        From               Today Total ", 2, 8},
        {9, 76, b3, 6, 8},
        {9, 77, db, 7, 9},
        {10, 3, c6 + rep(cd, 28) + d1 + rep(cd, 29) + d1 + rep(cd, 6) + d1 + rep(cd, 6) + b5, 6, 8},
        {10, 77, db, 7, 9},
        {13, 3, d4 + rep(cd, 28) + cf + rep(cd, 29) + cf + rep(cd, 6) + cf + rep(cd, 6) + be, 6, 8},
        {13, 77, db, 7, 9},
        {14, 13, rep(df, 65), 7, 9},
    };
    const struct {
        int row;
        const char *name, *city, *today, *total;
    } callers[] = {
        {11, " Revararar Varedoduz        ", " Bucksnort, TN               ", "    4", "  491"},
        {12, " Morton Pell                ", " Washington, DC              ", "   11", " 1279"},
    };
    for (const auto& c : callers) {
        runs.push_back({c.row, 3, b3, 6, 8});
        runs.push_back({c.row, 4, c.name, 3, 8});
        runs.push_back({c.row, 32, b3, 6, 8});
        runs.push_back({c.row, 33, c.city, 4, 8});
        runs.push_back({c.row, 62, b3, 6, 8});
        runs.push_back({c.row, 63, c.today, 5, 8});
        runs.push_back({c.row, 68, " " + b3, 6, 8});
        runs.push_back({c.row, 70, c.total, 5, 8});
        runs.push_back({c.row, 75, " " + b3, 6, 8});
        runs.push_back({c.row, 77, db, 7, 9});
    }
    for (const Run& run : runs)
        s.text(run.column + 1, run.row + 4, run.text, attr(run.foreground, run.background));
    s.text(6, 20, "Use F1 thru F10 to change Colors   [ESC] To Exit   ALT-R Reset Colors",
           static_cast<std::uint8_t>(((colors[9] & 7) << 4) | 15));

    s.fill(2, 22, 79, 23, ' ', 0x30);
    s.text(2, 22, " F1      F2      F3      F4      F5      F6      F7      F8      F9      F10", 0x30);
    s.text(2, 23, "Headr BBS Name Subject  User    Home   #Calls  Border  Shadow  BkGnd1  BkGnd2", 0x30);
}

}  // namespace zelk::test
