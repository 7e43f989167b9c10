/*
 * Runs the configuration menu from start to end on scripted keys and checks the screens, sounds,
 * waits, record and program file that result. A test queues its keys first and then calls
 * run_screen(), which returns the exit code. Afterwards watch gives the screen as it stood at a
 * chosen key or wait, while config() and the program file show what was kept or stored. Expected
 * screens start from menu_with() and have boxes painted over them in order. The keys must lead to
 * an end of the run, usually Esc and a yes. Loops over cases call reset() first.
 */
#include "config/config_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/config_storage.h"
#include "config_test_support.h"
#include "dos/diagnostics.h"
#include "window/keyboard.h"

namespace zelk {
namespace {

using namespace test;

// Scan code in the high byte, character in the low one. The tests also press bare characters such
// as 'y', which have no scan code.
constexpr int esc = 0x011B;
constexpr int enter = 0x1C0D;

std::vector<Tone> falling_error_tones()
{
    std::vector<Tone> tones;
    // Fifteen tones, from 800 down to 100 in steps of 50; their lengths appear again as the
    // fifteen waits of 25 in the test of unknown keys.
    for (int hertz : {800, 750, 700, 650, 600, 550, 500, 450, 400, 350, 300, 250, 200, 150, 100})
        tones.push_back({hertz, 25});
    return tones;
}

// Sounded when Esc brings up the abort question, so runs that end that way have it last in their
// list.
const Tone abort_tone{1750, 200};

using MenuTest = ConfigTest;

TEST_F(MenuTest, DrawnWithTheDefaultValues)
{
    // Esc asks whether to abort and y confirms, which ends the run without a save.
    press({esc, 'y'});
    EXPECT_EQ(run_screen(), 0);
    const auto& at_menu = watch.when_read(esc);
    EXPECT_TRUE(screen_is(at_menu.screen, cleared_screen(), menu_with({})));
    EXPECT_FALSE(at_menu.console.cursor_visible);
}

TEST_F(MenuTest, ShorterValuesLeaveNoTraceOfLongerOnes)
{
    ConfigRecord& r = config();
    // 36 characters and the NUL fill the 37 bytes of the field exactly.
    std::strcpy(r.bbs_name, "The Thirty-Six Character BBS Name Xy");
    const char* long_path = "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\BULLETIN.TXT";  // 39 characters
    for (char* field : {r.yesterday_ascii_path, r.yesterday_ansi_path, r.today_ascii_path, r.today_ansi_path})
        std::strcpy(field, long_path);
    std::strcpy(r.excluded_levels, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi");
    r.gt_version = '2';

    press({0x0231});
    type("Short\r");
    press({0x0332});
    // Enter on an emptied entry stores NONE, as the expected values below show.
    type("\r");
    press({0x0433});
    // Typed in lower case, stored and shown in capitals.
    type("c:\\x\\y\r");
    press({0x0938});
    type("AB\r");
    press({0x0A39, 'n', 0x1E41, 'n', 0x3042, 0x2E43, 0x5000, enter});  // C: Down from 18.00 to 14.00
    press({esc, 'y'});
    EXPECT_EQ(run_screen(), 0);

    // The values at the first key, before an edit; this makes sure the long ones really were on
    // the screen to leave traces.
    MenuValues before;
    before.bbs_name = "The Thirty-Six Character BBS Name Xy";
    for (std::string& path : before.paths)
        path = long_path;
    before.excluded = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";
    // Padded to 13 characters, the length of "14.00 - 18.00"; in the same way "NO " below has a
    // trailing space to cover a three-letter value.
    before.version = "18.00\xE1 +     ";
    EXPECT_TRUE(screen_is(watch.when_read(0x0231).screen, cleared_screen(), menu_with(before)));

    MenuValues after = before;
    after.bbs_name = "Short";
    after.paths[0] = "NONE";
    after.paths[1] = "C:\\X\\Y";
    after.excluded = "AB";
    after.totals = "NO ";
    after.clear = "NO ";
    after.bits = '7';
    after.version = "14.00 - 18.00";
    EXPECT_TRUE(screen_is(watch.when_read(esc).screen, cleared_screen(), menu_with(after)));
}

TEST_F(MenuTest, DamagedValuesShowNoMoreThanTheirFieldsAndAnUnknownVersionNothing)
{
    ConfigRecord& r = config();
    // Fills the terminator's place too, so the display has to stop at the field's width by itself;
    // running on would show the bytes of the next field.
    std::memset(r.bbs_name, 'Q', sizeof r.bbs_name);  // no terminator anywhere
    std::memset(r.today_ansi_path, 'P', sizeof r.today_ansi_path);
    std::memset(r.excluded_levels, 'E', sizeof r.excluded_levels);
    // Just a capital Y counts as yes, so this must show as NO.
    r.totals_box = 'y';
    r.gt_version = '3';
    press({esc, 'y'});
    EXPECT_EQ(run_screen(), 0);

    MenuValues v;
    // 37, 41 and 37 characters are the full widths of the three fields.
    v.bbs_name = rep("Q", 37);
    v.paths[3] = rep("P", 41);
    v.excluded = rep("E", 37);
    v.totals = "NO ";
    v.version = "";
    EXPECT_TRUE(screen_is(watch.when_read(esc).screen, cleared_screen(), menu_with(v)));
}

TEST_F(MenuTest, KeysTypedBeforeTheMenuAreDiscarded)
{
    press({0x3042, esc, 'y'});
    // Counts the first queued key as pressed before the menu was up. Had the B been obeyed, the
    // bits would have gone from '8' to '7'.
    backend.typed_ahead = 1;  // the B
    EXPECT_EQ(run_screen(), 0);
    EXPECT_EQ(config().ascii_bits, '8');
}

// Each key of the table opens its item; what follows it is typed into that
// item's editor, and the effect is looked for in the record.
TEST_F(MenuTest, EveryKeyOfTheTableOpensItsItem)
{
    struct Case {
        int key;
        // These keys must also finish the editor, with Enter or Esc where it needs one. Otherwise
        // the Esc and y added later would go into the editor and not end the run.
        std::vector<int> then;
        std::function<bool(const ConfigRecord&)> done;
    };
    auto text = [](const char* s) { return test::keys_of(s); };
    // Digits come twice, from the top row and from the keypad: the character is the same but the
    // scan code differs, as in 0x0231 and 0x4F31. Letters come in both cases. In the colour rows
    // F1 steps slot 0 from 0 to 1 and F2 slot 1 from 15 round to 0. Down and Up both reach version
    // '2' because the list of two wraps. The yes/no rows check the other flag too, so that items 9
    // and A cannot be mixed up.
    const Case cases[] = {
        {0x0231, text("Main\r"), [](const ConfigRecord& r) { return std::string(r.bbs_name) == "Main"; }},
        {0x4F31, text("Pad\r"), [](const ConfigRecord& r) { return std::string(r.bbs_name) == "Pad"; }},
        {0x0332, text("c:\\y\\a.asc\r"),
         [](const ConfigRecord& r) { return std::string(r.yesterday_ascii_path) == "C:\\Y\\A.ASC"; }},
        {0x5032, text("c:\\y\\a.asc\r"),
         [](const ConfigRecord& r) { return std::string(r.yesterday_ascii_path) == "C:\\Y\\A.ASC"; }},
        {0x0433, text("c:\\y\\b.ans\r"),
         [](const ConfigRecord& r) { return std::string(r.yesterday_ansi_path) == "C:\\Y\\B.ANS"; }},
        {0x5133, text("c:\\y\\b.ans\r"),
         [](const ConfigRecord& r) { return std::string(r.yesterday_ansi_path) == "C:\\Y\\B.ANS"; }},
        {0x0534, text("c:\\t\\c.asc\r"),
         [](const ConfigRecord& r) { return std::string(r.today_ascii_path) == "C:\\T\\C.ASC"; }},
        {0x4B34, text("c:\\t\\c.asc\r"),
         [](const ConfigRecord& r) { return std::string(r.today_ascii_path) == "C:\\T\\C.ASC"; }},
        {0x0635, text("c:\\t\\d.ans\r"),
         [](const ConfigRecord& r) { return std::string(r.today_ansi_path) == "C:\\T\\D.ANS"; }},
        {0x4C35, text("c:\\t\\d.ans\r"),
         [](const ConfigRecord& r) { return std::string(r.today_ansi_path) == "C:\\T\\D.ANS"; }},
        {0x0736, {0x3B00, esc}, [](const ConfigRecord& r) { return r.colors[0] == 1; }},
        {0x4D36, {0x3C00, esc}, [](const ConfigRecord& r) { return r.colors[1] == 0; }},
        {0x0837, text("a\r"), [](const ConfigRecord& r) { return r.min_access == 'a'; }},
        {0x4737, text("b\r"), [](const ConfigRecord& r) { return r.min_access == 'b'; }},
        {0x0938, text("xy\r"), [](const ConfigRecord& r) { return std::string(r.excluded_levels) == "xy"; }},
        {0x4838, text("XZ\r"), [](const ConfigRecord& r) { return std::string(r.excluded_levels) == "XZ"; }},
        {0x0A39, text("n"), [](const ConfigRecord& r) { return r.totals_box == 'N' && r.clear_screen == 'Y'; }},
        {0x4939, text("N"), [](const ConfigRecord& r) { return r.totals_box == 'N' && r.clear_screen == 'Y'; }},
        {0x1E41, text("n"), [](const ConfigRecord& r) { return r.clear_screen == 'N' && r.totals_box == 'Y'; }},
        {0x1E61, text("n"), [](const ConfigRecord& r) { return r.clear_screen == 'N' && r.totals_box == 'Y'; }},
        {0x3042, {}, [](const ConfigRecord& r) { return r.ascii_bits == '7'; }},
        {0x3062, {}, [](const ConfigRecord& r) { return r.ascii_bits == '7'; }},
        {0x2E43, {0x5000, enter}, [](const ConfigRecord& r) { return r.gt_version == '2'; }},
        {0x2E63, {0x4800, enter}, [](const ConfigRecord& r) { return r.gt_version == '2'; }},
    };
    for (const Case& c : cases) {
        reset();
        backend.keys.push_back(c.key);
        for (int k : c.then)
            backend.keys.push_back(k);
        press({esc, 'y'});
        EXPECT_EQ(run_screen(), 0) << std::hex << c.key;
        EXPECT_TRUE(c.done(config())) << std::hex << c.key;
        // The lone abort tone shows that neither the menu key nor the keys after it were refused.
        EXPECT_EQ(tones(), std::vector<Tone>{abort_tone}) << std::hex << c.key;  // no error box
    }
}

TEST_F(MenuTest, KeysOutsideTheTableGiveTheErrorBox)
{
    // The last two entries show that the whole code must match: neither a known scan code without
    // its character nor a known character with another key's scan code opens an item.
    const int keys[] = {
        0x0B30,  // 0
        0x5230,  // keypad 0
        0x3B00,  // F1
        0x4400,  // F10
        0x5400,  // Shift-F1
        0x8500,  // F11
        0x1E00,  // Alt-A
        0x1F00,  // Alt-S
        0x2000,  // Alt-D
        0x7800,  // Alt-1
        0x4800,  // Up
        0x1C0D,  // Enter
        0x3920,  // space
        0x1F13,  // Ctrl-S
        0x0231 & 0xFF00,  // the 1 key without its character
        0x1E42,  // a scan code with another key's character
    };
    for (int key : keys) {
        reset();
        press({key, esc, 'y'});
        EXPECT_EQ(run_screen(), 0) << std::hex << key;
        std::vector<Tone> want = falling_error_tones();
        want.push_back(abort_tone);
        EXPECT_EQ(tones(), want) << std::hex << key;
        // Fifteen tones of 25, the box standing for 1000, then the abort tone of 200, in that
        // order.
        std::vector<int> waits(15, 25);
        waits.push_back(1000);
        waits.push_back(200);
        EXPECT_EQ(backend.waits, waits) << std::hex << key;
        const ConfigRecord defaults = default_config();
        // Compares the record byte by byte, so a change in a field that the menu does not show is
        // caught too.
        EXPECT_EQ(std::memcmp(&config(), &defaults, sizeof defaults), 0) << std::hex << key;
        // The box is gone again at the next key.
        EXPECT_TRUE(screen_is(watch.when_read(esc).screen, cleared_screen(), menu_with({}))) << std::hex << key;
    }
}

// Keys that arrive with the unknown one (a paste) or while its box stands
// are thrown away when the box closes: one box, whatever came after it. Keys
// typed once the menu is back work as ever.
TEST_F(MenuTest, KeysTypedWhileTheErrorBoxStandsAreDiscarded)
{
    // The F1 brings up the box and the next four must vanish with it. If the F2 or the F3 got
    // through, the tones would hold a second falling run; if a single B did, the bits would
    // change.
    press({0x3B00, 0x3C00, 0x3042, 0x3D00, 0x3042, esc, 'y'});
    // As the F1 is read, the next four are already in the keyboard: the F1
    // and those four are counted as typed ahead, the F1 taken at once.
    backend.on_read_key = [this] {
        // The hook runs while the F1 is still at the front of the queue, so the count includes it:
        // 1 + 4 = 5.
        if (!backend.keys.empty() && backend.keys.front() == 0x3B00)
            backend.typed_ahead = 5;
    };
    EXPECT_EQ(run_screen(), 0);
    std::vector<Tone> want = falling_error_tones();
    want.push_back(abort_tone);
    EXPECT_EQ(tones(), want);
    EXPECT_EQ(config().ascii_bits, '8');
}

TEST_F(MenuTest, ErrorBoxStandsOverTheMenuDuringItsWait)
{
    press({0x3B00, esc, 'y'});
    EXPECT_EQ(run_screen(), 0);
    // Painted in the order that matters: frame, shadow, then the message row, as later calls cover
    // earlier ones. The 11 characters stand centred in the 13 columns from 33 to 45, one in from
    // the left.
    Picture want = menu_with({});
    want.frame(32, 21, 46, 23, 2, 0x4F);
    want.fill(47, 22, 48, 23, 0xDB, 0x48);  // dark grey shadow from the second row
    want.fill(34, 24, 48, 24, 0xDB, 0x48);
    want.fill(33, 22, 45, 22, ' ', 0xCE);   // the centred line clears its row blinking yellow
    want.text(34, 22, "=> ERROR <=", 0xCE);
    // Picks the moment by the length of the wait: 1000 is the box's own, the tones wait 25.
    EXPECT_TRUE(screen_is(watch.when_waited(1000).screen, cleared_screen(), want));
}

TEST_F(MenuTest, ColourEditorOverTheMenuAndGoneAfterIt)
{
    // The first Esc leaves the editor, the second brings up the abort question.
    press({0x0736, 0x3B00, esc, esc, 'y'});
    EXPECT_EQ(run_screen(), 0);
    Picture editing = menu_with({});
    const std::int16_t colors[10] = {0, 15, 1, 4, 15, 14, 0, 8, 7, 1};
    test::draw_color_editor(editing, colors);
    EXPECT_TRUE(screen_is(watch.when_read(0x3B00).screen, cleared_screen(), editing));
    // Occurrences count from 0, so this is the second Esc, read by the menu after the editor has
    // closed.
    EXPECT_TRUE(screen_is(watch.when_read(esc, 1).screen, cleared_screen(), menu_with({})));
    EXPECT_EQ(int{config().colors[0]}, 1);  // kept in memory after the editor
}

// The closing screen: all black, the line on the second row in yellow.
Picture closing_screen()
{
    Picture s = Picture::over_screen();
    s.fill(1, 1, 80, 25, ' ', 0x0E);
    s.text(1, 2, "Thank you for Using ZELK 1.70", 0x0E);
    return s;
}

using AbortTest = ConfigWithProgramFile;

TEST_F(AbortTest, YesEndsWithoutSaving)
{
    for (int answer : {'y', 'Y'}) {
        reset();
        // Edits two items first, so that there is something that a wrong save would write to the
        // program file.
        press({0x3042, 0x0231});
        type("Changed\r");
        press({esc, answer});
        EXPECT_EQ(run_screen(), 0);
        EXPECT_EQ(test::read_file(program), program_bytes);
        EXPECT_TRUE(screen_is(screen(), cleared_screen(), closing_screen()));
    }
}

TEST_F(AbortTest, ConfirmationBoxWithTheCursorOnTheDash)
{
    // The n goes back to the menu, so the question comes up twice and its tone with it. The box is
    // examined at the n.
    press({esc, 'n', esc, 'y'});
    EXPECT_EQ(run_screen(), 0);
    EXPECT_EQ(tones(), (std::vector<Tone>{abort_tone, abort_tone}));
    Picture want = menu_with({});
    want.frame(15, 17, 68, 22, 2, 0x4F);
    want.fill(69, 18, 70, 22, 0xDB, 0x40);
    want.fill(22, 23, 70, 23, 0xDB, 0x40);
    want.text(26, 19, "Abort Changes And Exit [y/N] ?", 0x4F);
    want.fill(16, 20, 67, 20, ' ', 0x4E);
    want.text(40, 20, "[-]", 0x4E);
    const auto& asking = watch.when_read('n');
    EXPECT_TRUE(screen_is(asking.screen, cleared_screen(), want));
    EXPECT_TRUE(asking.console.cursor_visible);
    // Cursor positions are relative to the window and both count from 1, hence the minus one. The
    // text [-] starts at column 40, which puts the dash at 41.
    EXPECT_EQ(asking.console.left + asking.console.x - 1, 41);
    EXPECT_EQ(asking.console.top + asking.console.y - 1, 20);
}

TEST_F(AbortTest, AnyOtherAnswerReturnsWithTheEditsKept)
{
    // Enter and Esc are among them: just y and Y end the run, so neither accepts the question by
    // default.
    const int answers[] = {'n', 'N', 0x1C0D, 'x', 0x3B00, 0x011B};
    for (int answer : answers) {
        reset();
        // The edit uses a capital B and the later presses a small b, so that the lookup of 0x3062
        // below cannot find the first edit by mistake.
        press({0x3042, esc, answer, 0x3062, 0x3062, esc, 'y'});
        EXPECT_EQ(run_screen(), 0) << std::hex << answer;
        MenuValues v;
        v.bits = '7';
        // The second B of the pair below shows the record as the abort left it.
        EXPECT_TRUE(screen_is(watch.when_read(0x3062).screen, cleared_screen(), menu_with(v))) << std::hex << answer;
        // The two later presses take the bits from '7' to '8' and back to '7'.
        EXPECT_EQ(config().ascii_bits, '7');
        EXPECT_EQ(test::read_file(program), program_bytes);
    }
}

using SaveTest = ConfigWithProgramFile;

// The record after the edits below, written out from its layout.
std::string edited_record_by_hand()
{
    // The offsets follow from the widths: a name of 37 bytes, four paths of 41 from 37 on, one
    // character at 201, 37 bytes at 202, four single characters at 239 and ten 16-bit colours at
    // 243. These end at 263, and the remaining four bytes stay zero.
    std::string b(267, '\0');
    // Copies the text alone; the terminators are the zeros that the string was filled with.
    auto put = [&](std::size_t at, std::string_view text) { b.replace(at, text.size(), text); };
    // The length is given because a plain literal would stop at the NUL inside. The new name and
    // its NUL cover seven bytes of the old one, leaving its last four.
    put(0, std::string_view("My BBS\0 BBS", 11));  // what followed the old name stays
    put(37, "NONE");
    put(78, "NONE");
    put(119, "C:\\BBS\\TODAY.ASC");
    put(160, "NONE");
    b[201] = 'z';
    put(202, "NONE");
    // Yes to the totals box and to clearing the screen, then the bits set to '7' by the B key,
    // then version '1'.
    put(239, "YY71");
    const int colors[10] = {0, 15, 1, 4, 15, 14, 0, 8, 7, 1};
    for (int i = 0; i < 10; ++i)
        b[243 + 2 * i] = static_cast<char>(colors[i]);
    return b;
}

TEST_F(SaveTest, SaveKeyStoresTheRecordAndEnds)
{
    // S in both cases, shifted and not.
    for (int key : {0x1F53, 0x1F73}) {
        reset();
        press({0x0231});
        type("My BBS\r");
        press({0x0534});
        type("c:\\bbs\\today.asc\r");
        press({0x3042, key});
        EXPECT_EQ(run_screen(), 0) << std::hex << key;
        // The program's own bytes stay as they were; the marker and the 267 bytes of the record
        // follow them.
        EXPECT_EQ(test::read_file(program), program_bytes + "\nConfig!" + edited_record_by_hand());
        EXPECT_TRUE(screen_is(screen(), cleared_screen(), closing_screen()));
        EXPECT_TRUE(console_state().cursor_visible);
    }
}

// The red box of a save refused because the program file is read-only,
// over the menu, with `last` on its last row from `column`.
Picture read_only_save_box(const MenuValues& v, const std::string& program, int column, const char* last)
{
    // Both failed-save tests share this picture; they differ just in the last line, which either
    // asks for a key or reports that nothing was saved.
    Picture want = menu_with(v);
    want.frame(5, 16, 76, 23, 2, 0x4F);
    want.fill(77, 17, 78, 23, 0xDB, 0x40);
    want.fill(15, 24, 78, 24, 0xDB, 0x40);
    want.fill(6, 18, 75, 18, ' ', 0x4E);
    want.text(27, 18, "Unable To Save Configuration", 0x4E);
    want.text(26, 20, "the program file is read-only", 0x4F);
    want.text(column, 22, last, 0x4F);
    // The program file's path stands centred on the row between.
    const int path_column = 6 + (69 / 2 - static_cast<int>(program.size() - 1) / 2);
    // Centred in columns 6 to 75 with whole-number halves: a path of 20 characters starts at 6 +
    // (34 - 9) = 31, which leaves 25 columns free on either side. It does not cover a path too
    // long for the box, so the test for that reads the row itself.
    want.text(path_column, 19, program, 0x4F);
    return want;
}
TEST_F(SaveTest, FailedSaveShowsWhyAndKeepsTheEdits)
{
    // Takes away write permission and keeps read and execute, so that the save is refused.
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    // Enter closes the box; the two small b presses then show that the menu works again and end on
    // the same value, '7'.
    press({0x3042, 0x1F53, enter, 0x3062, 0x3062, esc, 'y'});
    EXPECT_EQ(run_screen(), 0);
    EXPECT_EQ(test::read_file(program), program_bytes);

    const auto& box = watch.when_read(enter);
    MenuValues v;
    v.bits = '7';
    EXPECT_TRUE(screen_is(box.screen, cleared_screen(),
                          read_only_save_box(v, program, 23, "Press Any Key To Return To The Menu")));

    // Back at the menu with the edit still there.
    EXPECT_TRUE(screen_is(watch.when_read(0x3062).screen, cleared_screen(), menu_with(v)));
    EXPECT_EQ(config().ascii_bits, '7');
}

// With the keys from a pipe nobody answers the box: the run ends at the
// failed save with its own code and the reason for standard error, the box
// saying that nothing was saved; the keys after S are not read.
TEST_F(SaveTest, FailedSaveWithPipedKeysEndsAndSaysWhy)
{
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    // Clears messages left by earlier runs, so that the comparison below sees just this run's.
    take_diagnostics();
    backend.piped = true;
    press({0x3042, 0x1F53, enter, esc, 'y'});
    // A code of its own, so that a calling script can tell a failed save from a normal end, which
    // gives 0.
    EXPECT_EQ(run_screen(), 4);
    EXPECT_EQ(test::read_file(program), program_bytes);
    // Five keys were queued and B and S were read, so Enter, Esc and y are left.
    EXPECT_EQ(backend.keys.size(), 3u);
    EXPECT_EQ(take_diagnostics(), std::vector<std::string>{"zelk: the save (S) failed, nothing was saved: " + program +
                                                          ": the program file is read-only"});

    MenuValues v;
    v.bits = '7';
    // The last screen is the box itself and not the closing screen, since no key is waited for.
    EXPECT_TRUE(screen_is(screen(), cleared_screen(), read_only_save_box(v, program, 32, "Nothing Was Saved")));
    EXPECT_FALSE(console_state().cursor_visible);
}

TEST_F(SaveTest, FailedSaveCutsALongProgramPathFromTheFront)
{
    // With 70 characters in the name alone, the full path is longer than the 70 columns inside the
    // box.
    std::string long_name = rep("z", 70);
    std::string long_path = dir.file(long_name);
    test::write_file(long_path, program_bytes);
    ASSERT_EQ(::chmod(long_path.c_str(), 0555), 0);
    set_program_path(HostPath(long_path));
    press({0x1F73, enter, esc, 'y'});
    EXPECT_EQ(run_screen(), 0);
    const ScreenMemory& at_box = watch.when_read(enter).screen;
    std::string row;
    // Rows and columns count from 1, the cells of the screen memory from 0.
    for (int column = 6; column <= 75; ++column)
        row += static_cast<char>(at_box.cells[19 - 1][column - 1].ch);
    // Three dots and the last 67 characters make 70, the full inner width; the end of the path is
    // kept because it holds the file's name.
    EXPECT_EQ(row, "..." + rep("z", 67));
}

TEST_F(MenuTest, CommandShellOnACleanScreenThenTheMenuAsBefore)
{
    // Static, so that the lambda below can fill them without capturing anything.
    static ScreenMemory during_shell;
    static ConsoleState console_during_shell;
    for (int key : {0x2044, 0x2064}) {
        reset();
        // Runs in place of the shell, the one moment at which the cleared screen can be copied;
        // the menu is drawn again afterwards.
        backend.on_shell = [] {
            during_shell = screen();
            console_during_shell = console_state();
        };
        // The B changes the menu from its defaults first, so that a redraw with the default values
        // would not pass as the menu from before.
        press({0x3042, key, esc, 'y'});
        EXPECT_EQ(run_screen(), 0);
        EXPECT_EQ(backend.shells, 1);

        Picture shell = Picture::over_screen();
        shell.fill(1, 1, 80, 25, ' ', 0x0E);
        shell.text(1, 1, "Type EXIT to Return to ", 0x09);
        // The first part is 23 characters long with its closing space, so the name follows at
        // column 24 in its own colour.
        shell.text(24, 1, "ZELK 1.70", 0x0E);
        EXPECT_TRUE(screen_is(during_shell, cleared_screen(), shell));
        EXPECT_TRUE(console_during_shell.cursor_visible);

        // Compares the screen when the shell key was read with the one at the next key, once the
        // menu is back.
        EXPECT_TRUE(same_screen(watch.when_read(key).screen, watch.when_read(esc).screen));
        // Removes the hook, so that it does not stay set after its round.
        backend.on_shell = nullptr;
    }
}

}  // namespace
}  // namespace zelk
