// Portable: built into the Windows test program too (tests/windows.cmake).
#include "config/read_line.h"

#include <gtest/gtest.h>

#include <string>

#include "config_test_support.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

using test::ConfigTest;

struct ReadLine : ConfigTest {
    std::string got;
    void reset() override
    {
        ConfigTest::reset();
        console_window(Rect{11, 6, 30, 8});
        console_text_color(Color::yellow);
        console_text_background(Background::red);
        console_goto(3, 2);
    }
    void read(int limit)
    {
        EXPECT_EQ(test::run_as_screen([&] { got = read_line(limit); }), 0);
    }
    // The row the input is echoed on, from its first column.
    std::string echoed(int length)
    {
        std::string row;
        for (int column = 13; column < 13 + length; ++column)
            row += static_cast<char>(screen_cell(column, 7).ch);
        return row;
    }
};

// The scan code is in the high byte; the low byte is 0 or 0xE0 where a character would be.
constexpr int left_arrow = 0x4B00;
constexpr int grey_left_arrow = 0x4BE0;

TEST_F(ReadLine, TypedTextIsEchoedInTheCurrentColoursAndReturnedOnEnter)
{
    type("Hi there\r");
    read(36);
    EXPECT_EQ(got, "Hi there");
    EXPECT_EQ(echoed(9), "Hi there ");
    for (int column = 13; column < 21; ++column)
        EXPECT_EQ(screen_cell(column, 7).attr, 0x4E) << column;
    EXPECT_EQ(console_state().x, 11);
    EXPECT_EQ(console_state().y, 2);
}

// A character that does not fit is dropped with the bell, never in silence:
// each one typed, and once for a paste (keys already waiting) that runs past
// the end. The field shows what was kept.
TEST_F(ReadLine, HoldsAtMostOneLessThanItsLimitAndRingsForTheRest)
{
    struct Case {
        int limit;
        const char* typed;
        bool pasted;  // every key waiting before the first is read
        const char* want;
        int bells;
    } cases[] = {
        {4, "abcdef\r", false, "abc", 3},
        {2, "xy\r", false, "x", 1},
        {36, "\r", false, "", 0},
        {4, "abcd\b\bz\r", false, "az", 1},  // what was dropped is not there to erase
        {4, "abcdef\r", true, "abc", 1},
        {4, "abcdef\bgh\r", true, "abg", 2},  // an erase ends the run: h rings again
        {12, "C:\\GT\\X.ANS\r", true, "C:\\GT\\X.ANS", 0},  // a paste that fits rings nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        reset();
        type(c.typed);
        if (c.pasted)
            backend.typed_ahead = backend.keys.size();
        read(c.limit);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(echoed(static_cast<int>(std::string(c.want).size()) + 1), std::string(c.want) + " ");
        EXPECT_EQ(backend.bells, c.bells);
        EXPECT_TRUE(backend.tones.empty());
    }
}

TEST_F(ReadLine, BackspaceAndLeftEraseTheLastCharacter)
{
    for (int erase : {0x0E08, left_arrow, grey_left_arrow}) {
        reset();
        type("abc");
        press({erase});
        type("d\r");
        read(36);
        EXPECT_EQ(got, "abd") << std::hex << erase;
        EXPECT_EQ(echoed(4), "abd ") << std::hex << erase;
    }
}

TEST_F(ReadLine, EraseOnAnEmptyLineDoesNothing)
{
    press({0x0E08, left_arrow});
    const ScreenMemory before = screen();
    type("\r");
    read(36);
    EXPECT_EQ(got, "");
    EXPECT_TRUE(test::same_screen(before, screen()));
    EXPECT_EQ(console_state().x, 3);
}

TEST_F(ReadLine, AnErasedCellIsBlankInTheCurrentColours)
{
    type("ab\b\r");
    read(36);
    EXPECT_EQ(got, "a");
    EXPECT_EQ(screen_cell(14, 7), (Cell{' ', 0x4E}));
    EXPECT_EQ(console_state().x, 4);
}

TEST_F(ReadLine, OtherExtendedKeysAreIgnoredEvenWhenTheirScanCodeLooksLikeALetter)
{
    // Right 0x4D is 'M', F1 0x3B is ';', Del 0x53 is 'S', Home 0x47 is 'G'.
    type("a");
    press({0x4D00, 0x3B00, 0x5300, 0x4700, 0x4DE0, 0x1300});
    type("b\r");
    read(36);
    EXPECT_EQ(got, "ab");
}

TEST_F(ReadLine, ControlCharactersAreTakenAsTyped)
{
    type("a\x1b\tb\r");
    read(36);
    EXPECT_EQ(got, "a\x1b\tb");
    // The tab takes one cell like the others, so four characters fill four cells.
    EXPECT_EQ(echoed(4), "a\x1b\tb");
}

}  // namespace
}  // namespace zelk
