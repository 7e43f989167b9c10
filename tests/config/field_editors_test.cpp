// Portable: built into the Windows test program too (tests/windows.cmake).
#include "config/field_editors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config_test_support.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

using namespace test;

// Key values hold the scan code in the high byte and the character in the low one: Enter is scan
// code 0x1C with character 0x0D. The arrows have no character, so their low byte is 0.
constexpr int enter = 0x1C0D;
constexpr int esc = 0x011B;
constexpr int up = 0x4800;
constexpr int down = 0x5000;

struct FieldEditors : ConfigTest {
    int run(const std::function<void()>& editor)
    {
        return run_as_screen([&] { editor(); });
    }
};

// A red prompt box with a white double border and a black shadow, as
// framed_screen draws it; the shadow's place is given by each case.
struct Box {
    int left, top, right, bottom;
    int shadow_from_row;     // right part, columns right + 1 and right + 2
    int shadow_from_column;  // bottom part, row bottom + 1
};

void draw_box(Picture& s, const Box& b)
{
    s.frame(b.left, b.top, b.right, b.bottom, 2, 0x4F);
    // Full blocks hide the background, so 0x40 shows as black. For short_box this fills columns 70
    // and 71 in rows 18 to 22, and the next line adds row 23 from column 23 to 71, closing the
    // corner.
    s.fill(b.right + 1, b.shadow_from_row, b.right + 2, b.bottom, 0xDB, 0x40);
    s.fill(b.shadow_from_column, b.bottom + 1, b.right + 2, b.bottom + 1, 0xDB, 0x40);
}

struct Line {
    int column, row;
    const char* text;
    std::uint8_t attr;
    bool clears_row = false;  // a centred line in another colour clears its row first
};

// The tall box has one more row than the short one, for prompts with a further line of text; the
// version box is narrower, so its bottom shadow starts at another column.
constexpr Box short_box{15, 17, 69, 22, 18, 23};
constexpr Box tall_box{15, 17, 69, 23, 18, 23};
constexpr Box version_box{25, 17, 59, 22, 18, 30};

const char* const name_mask = "[-----------------------------------]";
const char* const path_mask = "[---------------------------------------]";

TEST_F(FieldEditors, EachPromptWindowWithItsMaskAndCursor)
{
    struct Case {
        const char* what;
        std::function<void()> editor;
        Box box;
        std::vector<Line> lines;
        int cursor_column, cursor_row;  // on the screen; 0 when not looked at
    };
    const std::uint8_t white = 0x4F, yellow = 0x4E;
    // The four path prompts differ only in the line naming the bulletin and its column. The file
    // is captured by value because the function is called after path_case has returned.
    auto path_case = [&](const char* what, BulletinFile file, const char* line, int column) {
        return Case{what,
                    [file] { edit_bulletin_path(file); },
                    tall_box,
                    {{25, 19, "Enter The Path To And Name Of Your", white},
                     {column, 20, line, white},
                     {22, 21, path_mask, yellow, true}},
                    23,
                    21};
    };
    // The cursor is expected on the first dash, one column right of the bracket: the name mask
    // starts at 24 and the cursor stands at 25. The version prompt has no mask, and its first
    // option is drawn selected because the default record holds '1'.
    const Case cases[] = {
        {"bbs name", edit_bbs_name, short_box,
         {{29, 19, "Enter The Name Of Your BBS", white}, {24, 20, name_mask, yellow, true}}, 25, 20},
        path_case("yesterday ascii", BulletinFile::yesterday_ascii, "Yesterday ASCII Bulletin", 31),
        path_case("yesterday ansi", BulletinFile::yesterday_ansi, "Yesterday ANSI Bulletin", 31),
        path_case("today ascii", BulletinFile::today_ascii, "Today ASCII Bulletin", 33),
        path_case("today ansi", BulletinFile::today_ansi, "Today ANSI Bulletin", 33),
        {"min access", edit_min_access, tall_box,
         {{27, 19, "Minimum Access Level To Include", white}, {41, 21, "[-]", yellow, true}}, 42, 21},
        {"excluded", edit_excluded_levels, tall_box,
         {{25, 19, "Enter Any Access Levels That Should", white},
          {28, 20, "Be EXCLUDED From The Bulletins", white},
          {24, 21, name_mask, yellow, true}},
         25, 21},
        {"totals box", [] { ask_yes_no(YesNoSetting::totals_box); }, tall_box,
         {{25, 18, "Would You Like To Have A Totals Box", white},
          {28, 19, "At The End Of Your Bulletins?", white},
          {40, 20, "[Y/n]", white},
          {41, 21, "[-]", yellow, true}},
         42, 21},
        {"clear screen", [] { ask_yes_no(YesNoSetting::clear_screen); }, tall_box,
         {{25, 18, "Would You Like To Add A Clear Screen", white},
          {26, 19, "At The Beginning Of The Bulletins?", white},
          {40, 20, "[Y/n]", white},
          {41, 21, "[-]", yellow, true}},
         42, 21},
        {"gt version", select_gt_version, version_box,
         {{27, 18, "Select The Version Of GT In Use", white},
          {27, 20, "          14.00 - 18.00        ", 0x70},
          {27, 21, "             18.00\xE1 +          ", white}},
         0, 0},
    };
    for (const Case& c : cases) {
        // Each case needs its own reset: it clears the screen of the previous window and drops the
        // moments already kept, so front() below belongs to this editor.
        reset();
        run(c.editor);  // no keys: the first wait for one ends the program
        ASSERT_FALSE(watch.moments.empty()) << c.what;
        const auto& asking = watch.moments.front();

        Picture want = Picture::over_screen();
        draw_box(want, c.box);
        for (const Line& line : c.lines) {
            // The fill stays between the borders, columns 16 to 68 for the wide boxes, and has to
            // come before the text, which it would otherwise erase.
            if (line.clears_row)
                want.fill(c.box.left + 1, line.row, c.box.right - 1, line.row, ' ', line.attr);
            want.text(line.column, line.row, line.text, line.attr);
        }
        EXPECT_TRUE(screen_is(asking.screen, cleared_screen(), want)) << c.what;
        EXPECT_TRUE(asking.console.cursor_visible) << c.what;
        if (c.cursor_column) {
            // The console counts x and y from 1 inside its window, hence the - 1: in a window
            // starting at column 16, x = 10 is screen column 25.
            EXPECT_EQ(asking.console.left + asking.console.x - 1, c.cursor_column) << c.what;
            EXPECT_EQ(asking.console.top + asking.console.y - 1, c.cursor_row) << c.what;
        }
    }
}

TEST_F(FieldEditors, AnEmptyAnswerGivesTheDefault)
{
    struct Case {
        const char* what;
        std::function<void()> editor;
        // A function, not a value, so that the field is read after the editor has run.
        std::function<std::string()> field;
        const char* empty;
    };
    // Keeps a pointer into the shared record. That works across the resets below because reset()
    // assigns the record in place.
    auto text_of = [](const char* field) { return [field] { return std::string(field); }; };
    ConfigRecord& r = config();
    const Case cases[] = {
        {"bbs name", edit_bbs_name, text_of(r.bbs_name), "Unknown BBS"},
        {"yesterday ascii", [] { edit_bulletin_path(BulletinFile::yesterday_ascii); },
         text_of(r.yesterday_ascii_path), "NONE"},
        {"yesterday ansi", [] { edit_bulletin_path(BulletinFile::yesterday_ansi); },
         text_of(r.yesterday_ansi_path), "NONE"},
        {"today ascii", [] { edit_bulletin_path(BulletinFile::today_ascii); }, text_of(r.today_ascii_path),
         "NONE"},
        {"today ansi", [] { edit_bulletin_path(BulletinFile::today_ansi); }, text_of(r.today_ansi_path), "NONE"},
        {"min access", edit_min_access, [] { return std::string(1, config().min_access); }, "z"},
        {"excluded", edit_excluded_levels, text_of(r.excluded_levels), "NONE"},
    };
    for (const Case& c : cases) {
        reset();
        // Old values that differ from the defaults: an editor that left its field alone on an
        // empty answer would fail the comparison.
        std::strcpy(r.bbs_name, "Old");
        for (char* path : {r.yesterday_ascii_path, r.yesterday_ansi_path, r.today_ascii_path, r.today_ansi_path})
            std::strcpy(path, "C:\\OLD\\FILE");
        r.min_access = 'Q';
        std::strcpy(r.excluded_levels, "old");
        type("\r");
        EXPECT_EQ(run(c.editor), 0) << c.what;
        EXPECT_EQ(c.field(), c.empty) << c.what;
    }
}

TEST_F(FieldEditors, TextPromptsTakeWhatIsTypedAsTyped)
{
    // Esc does not cancel a text prompt; it is stored as a character like the others, and only
    // Enter ends the input.
    type("My \x1b Board\r");
    EXPECT_EQ(run(edit_bbs_name), 0);
    EXPECT_STREQ(config().bbs_name, "My \x1b Board");

    type("abcXYZ\r");
    EXPECT_EQ(run(edit_excluded_levels), 0);
    EXPECT_STREQ(config().excluded_levels, "abcXYZ");

    type("qr\r");  // one character is all the prompt holds
    EXPECT_EQ(run(edit_min_access), 0);
    EXPECT_EQ(config().min_access, 'q');

    // Of 40 characters typed, the first 35 are kept and the remaining five dropped, and Enter
    // still ends the prompt.
    type(std::string(40, 'n') + "\r");
    EXPECT_EQ(run(edit_bbs_name), 0);
    EXPECT_EQ(std::string(config().bbs_name), std::string(35, 'n'));
}

TEST_F(FieldEditors, OnlyTheTextAndItsTerminatorAreOverwritten)
{
    type("My\r");
    EXPECT_EQ(run(edit_bbs_name), 0);
    // Reads 12 bytes regardless of the NUL. "My" and its terminator replace "Unk", and "nown BBS"
    // with its own NUL stays behind.
    EXPECT_EQ(std::string(config().bbs_name, 12), std::string("My\0nown BBS\0", 12));

    type("c:\\a\\b\r");
    EXPECT_EQ(run([] { edit_bulletin_path(BulletinFile::today_ansi); }), 0);
    // Six characters and a NUL cover the old "NONE" and its terminator; the two bytes after them
    // are still zero from the default record.
    EXPECT_EQ(std::string(config().today_ansi_path, 9), std::string("C:\\A\\B\0\0\0", 9));
}

TEST_F(FieldEditors, AFullPathIsStoredInCapitals)
{
    // A path counts as full with a drive and a root, or with a leading slash alone. Either kind of
    // slash will do, blanks in front are allowed, and wildcards are not examined.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"c:\\bbs\\today.asc", "C:\\BBS\\TODAY.ASC"},
        {"  d:/gt/yday.ans", "  D:/GT/YDAY.ANS"},  // the blanks typed stay
        {"c:\\bbs\\*.?", "C:\\BBS\\*.?"},
        {"/srv/bbs/today.asc", "/SRV/BBS/TODAY.ASC"},
    };
    for (const Case& c : cases) {
        reset();
        type(std::string(c.typed) + "\r");
        EXPECT_EQ(run([] { edit_bulletin_path(BulletinFile::yesterday_ascii); }), 0) << c.typed;
        EXPECT_STREQ(config().yesterday_ascii_path, c.stored);
        // Silence shows that the path was accepted at the first attempt, since a refusal plays
        // tones.
        EXPECT_TRUE(tones().empty()) << c.typed;
    }
}

std::vector<Tone> rising_tones()
{
    std::vector<Tone> tones;
    // Eight tones, from 100 to 800 in steps of 100.
    for (int hertz = 100; hertz <= 800; hertz += 100)
        tones.push_back({hertz, 25});
    return tones;
}

TEST_F(FieldEditors, APathThatIsNotFullIsRefusedAndAskedForAgain)
{
    // Three kinds of refusal: no root at all ("NONE", "c:today.asc"), a backslash root without a
    // drive, and a path that ends in a slash and so has no file name. Typing "NONE" is refused
    // although an empty answer stores that very word.
    const char* refused[] = {"NONE", "none", "c:today.asc", "\\bbs\\today.asc", "c:\\bbs\\", "/", "/dir/"};
    for (const char* typed : refused) {
        reset();
        // A value that must survive: a refused path may not reach the record, not even for the
        // time until the next attempt.
        std::strcpy(config().today_ascii_path, "C:\\KEPT.ASC");
        type(std::string(typed) + "\r");
        press({esc});  // any key after the message
        // The prompt comes again, and with no more keys the program ends there.
        EXPECT_EQ(run([] { edit_bulletin_path(BulletinFile::today_ascii); }), 2) << typed;
        EXPECT_STREQ(config().today_ascii_path, "C:\\KEPT.ASC") << typed;
        EXPECT_EQ(tones(), rising_tones()) << typed;
        // Parentheses make eight elements of 25, one wait for each tone; braces would make a list
        // of the two numbers 8 and 25.
        EXPECT_EQ(backend.waits, std::vector<int>(8, 25)) << typed;

        // The window as first drawn, the mask empty.
        Picture fresh = Picture::over_screen();
        draw_box(fresh, tall_box);
        fresh.text(25, 19, "Enter The Path To And Name Of Your", 0x4F);
        fresh.text(33, 20, "Today ASCII Bulletin", 0x4F);
        fresh.fill(16, 21, 68, 21, ' ', 0x4E);
        fresh.text(22, 21, path_mask, 0x4E);

        // The message, blinking light red, under the mask; the cursor hidden.
        const auto& message = watch.when_read(esc);
        // The screen at the moment the key after the message is read, when message and refused
        // text are both still visible.
        Picture want = fresh;
        // The text replaces dashes from the first one on, in the case it was typed in; the dashes
        // beyond it stay.
        want.text(23, 21, typed, 0x4E);
        // Row 22 is the last one inside the tall box. In 0xCC the top bit makes the text blink,
        // over red (4) with light red (C) in front.
        want.fill(16, 22, 68, 22, ' ', 0xCC);
        want.text(27, 22, "Full Path And Filename Required", 0xCC);
        EXPECT_TRUE(screen_is(message.screen, cleared_screen(), want)) << typed;
        EXPECT_FALSE(message.console.cursor_visible);
        EXPECT_EQ(message.console.x, 1);
        EXPECT_EQ(message.console.y, 1);

        // The window drawn anew: the message and the typed text are gone.
        const auto& again = watch.moments.back();
        EXPECT_TRUE(screen_is(again.screen, cleared_screen(), fresh)) << typed;
        EXPECT_TRUE(again.console.cursor_visible);
    }
}

TEST_F(FieldEditors, AnExtendedKeyAfterTheMessageIsNotTypedIntoTheNextPrompt)
{
    type("bad\r");
    // The whole key has to be consumed by the message. If its scan code were left over, the next
    // prompt would receive "Mc:\\a\\b", which is not a full path, and the script would run out of
    // keys.
    press({0x4D00});  // Right: its scan code is 'M'
    type("c:\\a\\b\r");
    EXPECT_EQ(run([] { edit_bulletin_path(BulletinFile::today_ansi); }), 0);
    EXPECT_STREQ(config().today_ansi_path, "C:\\A\\B");
}

TEST_F(FieldEditors, YesNoIsYesForAnyKeyButN)
{
    // Only the character decides. 0x3179 carries the character 'y' with the scan code of the N key
    // and still means yes; 0x3B00 is a function key without a character and counts as yes too.
    struct Case {
        int key;
        char stored;
    } cases[] = {{'n', 'N'}, {'N', 'N'}, {0x3179, 'Y'}, {'Y', 'Y'}, {enter, 'Y'}, {esc, 'Y'}, {0x3B00, 'Y'}, {' ', 'Y'}};
    for (YesNoSetting setting : {YesNoSetting::totals_box, YesNoSetting::clear_screen}) {
        for (const Case& c : cases) {
            reset();
            // Neither Y nor N, so the test can tell a field that was written from one that was
            // left alone.
            config().totals_box = config().clear_screen = '?';
            press({c.key});
            EXPECT_EQ(run([setting] { ask_yes_no(setting); }), 0);
            const bool totals = setting == YesNoSetting::totals_box;
            EXPECT_EQ(totals ? config().totals_box : config().clear_screen, c.stored) << std::hex << c.key;
            EXPECT_EQ(totals ? config().clear_screen : config().totals_box, '?');  // the other stays
        }
    }
}

TEST_F(FieldEditors, AsciiBitsToggleBetweenSevenAndEight)
{
    // Only '7' becomes '8'; '8' and damaged values become '7', so one call always brings the field
    // back into range.
    struct Case {
        char before, after;
    } cases[] = {{'7', '8'}, {'8', '7'}, {'x', '7'}, {'\0', '7'}};
    for (const Case& c : cases) {
        config().ascii_bits = c.before;
        toggle_ascii_bits();
        EXPECT_EQ(config().ascii_bits, c.after) << c.before;
    }
    EXPECT_TRUE(watch.moments.empty());  // no window, nothing asked, no sound
    EXPECT_TRUE(tones().empty());
}

TEST_F(FieldEditors, VersionSelectorStartsOnTheStoredVersion)
{
    // With two options, up and down both move to the other one and wrap at the ends. 0x1C0A shares
    // Enter's scan code but has another character, so it does not store. Esc does not cancel
    // either: down, Esc, Enter from '2' stores '1'.
    struct Case {
        char before;
        std::vector<int> keys;
        char stored;
    } cases[] = {
        {'2', {enter}, '2'},  // Enter at once keeps an 18.00 board one
        {'1', {enter}, '1'},
        {'3', {enter}, '1'},  // a damaged value starts on the first
        {'\0', {enter}, '1'},
        {'2', {down, enter}, '1'},
        {'2', {up, enter}, '1'},
        {'1', {down, enter}, '2'},
        {'1', {up, enter}, '2'},
        {'2', {down, down, enter}, '2'},
        {'2', {up, up, enter}, '2'},
        {'1', {esc, 0x3B00, 0x1C0A, '1', enter}, '1'},  // only the arrows move, only Enter stores
        {'2', {esc, 0x3B00, 0x1C0A, '1', enter}, '2'},
        {'2', {down, esc, enter}, '1'},
    };
    for (const Case& c : cases) {
        reset();
        config().gt_version = c.before;
        for (int k : c.keys)
            backend.keys.push_back(k);
        EXPECT_EQ(run(select_gt_version), 0);
        // Printed as a number, because one of the cases starts from a NUL character.
        EXPECT_EQ(config().gt_version, c.stored) << int(c.before) << " " << c.keys.size();
    }
}

TEST_F(FieldEditors, TheSelectorShowsTheStoredVersionSelected)
{
    // Set after the fixture's reset and before the run, since the selector takes its starting
    // option from the record when it opens.
    config().gt_version = '2';
    press({enter});
    EXPECT_EQ(run(select_gt_version), 0);
    Picture want = Picture::over_screen();
    draw_box(want, version_box);
    want.text(27, 18, "Select The Version Of GT In Use", 0x4F);
    want.text(27, 20, "          14.00 - 18.00        ", 0x4F);
    want.text(27, 21, "             18.00\xE1 +          ", 0x70);
    // Enter is the only key, so this is the window as it opened, with the second option
    // highlighted before an arrow was pressed.
    EXPECT_TRUE(screen_is(watch.when_read(enter).screen, cleared_screen(), want));
}

TEST_F(FieldEditors, TheSelectedOptionIsBlackOnGrey)
{
    // The default record starts on the first option, so one step down must both highlight the
    // second and turn the first back to white on red. The picture equals that of the test before,
    // reached here by redrawing.
    press({down, enter});
    EXPECT_EQ(run(select_gt_version), 0);
    Picture want = Picture::over_screen();
    draw_box(want, version_box);
    want.text(27, 18, "Select The Version Of GT In Use", 0x4F);
    want.text(27, 20, "          14.00 - 18.00        ", 0x4F);
    want.text(27, 21, "             18.00\xE1 +          ", 0x70);
    EXPECT_TRUE(screen_is(watch.when_read(enter).screen, cleared_screen(), want));
}

}  // namespace
}  // namespace zelk
