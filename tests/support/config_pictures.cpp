#include "support/config_pictures.h"

#include "support/repeat.h"

namespace zelk::test {

std::string padded(const std::string& text, int width) { return text + std::string(width - text.size(), ' '); }


Picture menu_picture(const MenuValues& v)
{
    Picture p;
    p.legend = {{'Y', {14, 3}}, {'c', {any_colour, 3}}, {'b', {any_colour, 1}}, {'W', {15, 1}},
                {'n', {11, 1}}, {'v', {14, 1}},         {'s', {0, 1}}};
    for (int row = 1; row <= 25; ++row) {
        auto r = p.add_row('c');
        if (row == 1)
            r.put(1, "┌" + rep("─", 78) + "┐", 'Y');
        else if (row == 25)
            r.put(1, "└" + rep("─", 78) + "┘", 'Y');
        else
            r.put(1, "│", 'Y').put(80, "│", 'Y');
        if (row >= 2 && row <= 23)
            r.put(10, std::string(63, ' '), 'b');
        if (row >= 6 && row <= 23)
            r.put(73, "██", 's');
        if (row == 24)
            r.put(19, rep("█", 56), 's');
    }
    auto row = [&p](int n) { return p.row(n); };
    row(2).put(33, "ZELK Configuration", 'v');
    const char* numbers[] = {"1.", "2.", "3.", "4.", "5.", "6.", "8.", "9.", "B.", "C."};
    const char* labels[] = {"Your BBS Name:", "Yesterday ASCII:", "Yesterday ANSI:", "Today ASCII:", "Today ANSI:",
                            "Configure ANSI Colors", "Exclude Access Lvls", "Include Total Calls",
                            "Use 7 or 8 Bit Characters for ASCII Bulletin?", "GT Version:"};
    for (int i = 0; i < 10; ++i)
        row(3 + 2 * i).put(12, numbers[i], 'n').put(15, labels[i], 'W');
    row(13).put(44, "7.", 'n').put(47, "Minimum Access:", 'W');
    row(17).put(42, "A.", 'n').put(45, "Add ANSI Clear Screen? ", 'W');

    row(3).put(32, padded(v.bbs_name, 36), 'v');
    row(5).put(32, padded(v.yesterday_ascii, 40), 'v');
    row(7).put(32, padded(v.yesterday_ansi, 40), 'v');
    row(9).put(32, padded(v.today_ascii, 40), 'v');
    row(11).put(32, padded(v.today_ansi, 40), 'v');
    row(13).put(64, v.min_access, 'v');
    row(15).put(36, padded(v.excluded, 36), 'v');
    row(17).put(36, v.totals, 'v').put(68, v.clear_screen, 'v');
    row(19).put(62, v.bits, 'v');
    row(21).put(29, v.version, 'v');

    row(23).put(13, "S)", 'W').put(15, "ave and Exit", 'v');
    row(23).put(30, "[ESC]", 'W').put(36, "Abort and Exit", 'v');
    row(23).put(53, "D)", 'W').put(55, "os Shell", 'v');
    return p;
}

const Slots default_slots = {0, 15, 1, 4, 15, 14, 0, 8, 7, 1};

Picture colour_editor_picture(const Slots& s)
{
    Picture p;
    p.top = 4;
    p.legend = {
        {'F', {15, 0}},           {'o', {any_colour, s[9]}}, {'i', {any_colour, s[8]}}, {'B', {s[6], s[8]}},
        {'H', {s[0], s[8]}},      {'N', {s[1], s[8]}},       {'J', {s[2], s[8]}},       {'U', {s[3], s[8]}},
        {'h', {s[4], s[8]}},      {'C', {s[5], s[8]}},       {'S', {s[7], any_colour}}, {'T', {s[7], s[9]}},
        {'L', {15, s[9]}},        {'Y', {14, 3}},            {'K', {0, 3}},
    };
    // Screen rows 4 to 23; the inside is screen columns 2-79, rows 5-20, so
    // the preview's column c is screen column c + 1.
    for (int row = 4; row <= 23; ++row) {
        auto r = p.add_row('o');
        if (row == 4)
            r.put(1, "┌" + rep("─", 78) + "┐", 'F');
        else if (row == 21)
            r.put(1, "└" + rep("─", 78) + "┘", 'F');
        else if (row >= 22)
            r.put(1, "│", 'Y').put(2, std::string(78, ' '), 'K').put(80, "│", 'Y');
        else
            r.put(1, "│", 'F').put(80, "│", 'F');
    }
    // Preview row r is screen row r + 4, the picture's row r.
    auto row = [&p](int preview_row) { return p.row(preview_row + 4); };
    auto at = [](int preview_column) { return preview_column + 1; };

    row(2).put(at(22), "╒" + rep("═", 35) + "╕", 'B');
    row(3).put(at(22), "│", 'B').put(at(23), " ", 'i').put(at(24), "Todays Callers At", 'H');
    row(3).put(at(41), " The Unknown BBS ", 'N').put(at(58), "│", 'B').put(at(59), "█", 'S');
    row(4).put(at(22), "╘" + rep("═", 35) + "╛", 'B').put(at(59), "█", 'S');
    row(5).put(at(30), rep("▀", 30), 'T');

    row(7).put(at(3), "╒" + rep("═", 72) + "╕", 'B');
    row(8).put(at(3), "│", 'B').put(at(76), "│", 'B');
    row(8).put(at(4), "        Callers Log-in                  Calling               Times On  ", 'J');
    row(9).put(at(3), "│", 'B').put(at(76), "│", 'B').put(at(77), "█", 'S');
    row(9).put(at(4), "             Name                        From               Today Total ", 'J');
    row(10).put(at(3), "╞" + rep("═", 28) + "╤" + rep("═", 29) + "╤" + rep("═", 6) + "╤" + rep("═", 6) + "╡", 'B');
    row(10).put(at(77), "█", 'S');
    struct Sample {
        const char* name;
        const char* town;
        const char* today;
        const char* total;
    };
    const Sample samples[] = {{" Revararar Varedoduz        ", " Bucksnort, TN               ", "    4", "  491"},
                              {" Morton Pell                ", " Washington, DC              ", "   11", " 1279"}};
    for (int i = 0; i < 2; ++i) {
        auto r = row(11 + i);
        r.put(at(3), "│", 'B').put(at(4), samples[i].name, 'U');
        r.put(at(32), "│", 'B').put(at(33), samples[i].town, 'h');
        r.put(at(62), "│", 'B').put(at(63), samples[i].today, 'C').put(at(68), " ", 'i').put(at(69), "│", 'B');
        r.put(at(70), samples[i].total, 'C').put(at(75), " ", 'i').put(at(76), "│", 'B').put(at(77), "█", 'S');
    }
    row(13).put(at(3), "╘" + rep("═", 28) + "╧" + rep("═", 29) + "╧" + rep("═", 6) + "╧" + rep("═", 6) + "╛", 'B');
    row(13).put(at(77), "█", 'S');
    row(14).put(at(13), rep("▀", 65), 'T');
    row(16).put(at(5), "Use F1 thru F10 to change Colors   [ESC] To Exit   ALT-R Reset Colors", 'L');

    auto keys = p.row(22);
    keys.put(2, " F1      F2      F3      F4      F5      F6      F7      F8      F9      F10", 'K');
    auto labels = p.row(23);
    labels.put(2, "Headr BBS Name Subject  User    Home   #Calls  Border  Shadow  BkGnd1  BkGnd2", 'K');
    return p;
}

Picture closing_picture()
{
    Picture p = Picture::over_screen();
    p.fill(1, 1, 80, 25, ' ', 0x0E);
    p.text(1, 2, "Thank you for Using ZELK 1.70", 0x0E);
    return p;
}

}  // namespace zelk::test
