// make_board as the README's own-board guide uses it: a board of its
// default kind read by a new copy configured by hand, and --call doing the
// BBS's part between two calls of one user.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "support/board.h"
#include "support/child_setup.h"

namespace zelk::test {
namespace {

// The path is derived from ZELK_BINARY: with that at build/zelk, the helper is looked for at
// build/examples/make_board.
std::string make_board_binary()
{
    return (std::filesystem::path(ZELK_BINARY).parent_path() / "examples" / "make_board").string();
}

RunResult make_board(const std::vector<std::string>& args)
{
    return run_child(ChildSetup{}, ChildProgram{make_board_binary(), args, "", {}});
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would run on.
#define MAKE_BOARD_OR_SKIP()                                              \
    if (!file_exists(make_board_binary()))                                \
    GTEST_SKIP() << "make_board is not built (the make_board target)"

// Where a user file's records keep the name and the call count.
struct Layout {
    char version;
    const char* file;
    // Size of one record in bytes. Records follow each other without a header, so record i starts
    // at i * record.
    std::size_t record;
    // Offset of the call count from the start of its record; the count takes `width` bytes, lowest
    // byte first.
    std::size_t count_at;
    int width;
};
const Layout layouts[] = {{'1', "USER.CTL", 176, 66, 2}, {'2', "_USER.CTL", 512, 215, 4}};

// The name starts at the record's second byte and is read up to the first NUL. Without a NUL, find
// gives npos and all 31 bytes are kept.
std::string name_of(const std::string& users, const Layout& l, std::size_t index)
{
    std::string name = users.substr(index * l.record + 1, 31);
    return name.substr(0, name.find('\0'));
}

std::size_t index_of(const std::string& users, const Layout& l, const std::string& name)
{
    for (std::size_t i = 0; i < users.size() / l.record; ++i)
        if (name_of(users, l, i) == name)
            return i;
    // ADD_FAILURE does not stop the test, so a valid index still has to be returned; the test has
    // failed by then whatever record 0 holds.
    ADD_FAILURE() << name << " is not in the user file";
    return 0;
}

std::uint32_t count_of(const std::string& users, const Layout& l, std::size_t index)
{
    std::uint32_t n = 0;
    // Goes from the highest byte down: the bytes 2C 01 give 1, then 1 << 8 | 0x2C = 300. The cast
    // to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher bits.
    for (int i = l.width - 1; i >= 0; --i)
        n = n << 8 | static_cast<unsigned char>(users[index * l.record + l.count_at + static_cast<std::size_t>(i)]);
    return n;
}

// The user file as it was with one count raised by one.
std::string with_count(std::string users, const Layout& l, std::size_t index, std::uint32_t count)
{
    // The reverse of count_of: 300 is stored as 2C 01. Only `width` bytes are written, so a
    // two-byte count would wrap to 0 at 65536. `users` is a copy, and the caller's text stays as
    // it was.
    for (int i = 0; i < l.width; ++i)
        users[index * l.record + l.count_at + static_cast<std::size_t>(i)] = static_cast<char>(count >> (8 * i) & 0xFF);
    return users;
}

TEST(MakeBoard, ABoardOfTheDefaultKindIsReadByANewCopyLeftAtItsGtVersion)
{
    MAKE_BOARD_OR_SKIP();
    Board board;
    RunResult made = make_board({"--out", board.root(), "--users", "5"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_TRUE(board.exists("USER.CTL"));
    EXPECT_FALSE(board.exists("_USER.CTL"));

    board.install(std::nullopt);  // a new copy: no settings yet
    RunResult saved = board.run({"CONFIG"}, {}, std::string("\r") + "S");
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    RunResult call = board.run({}, {{"TZ", "UTC"}});
    EXPECT_EQ(call.exit_code, 0) << call.err;
    EXPECT_EQ(call.err, "");
}

TEST(MakeBoard, CallRaisesTheCountOfTheUserSoThatTheNextRunIsANewCall)
{
    MAKE_BOARD_OR_SKIP();
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.file);
        Board board;
        RunResult made = make_board({"--out", board.root(), "--version", std::string(1, l.version), "--users", "5",
                                     "--caller", "ALICE WALKER", "--program", ZELK_BINARY});
        ASSERT_EQ(made.exit_code, 0) << made.err;
        const std::string users = board.read(l.file);
        // An exact size shows that there is no header or trailing part, which the index arithmetic
        // of the helpers relies on.
        ASSERT_EQ(users.size(), 5 * l.record);
        const std::size_t alice = index_of(users, l, "ALICE WALKER");

        // The first run counts the call; the second finds Alice's count unchanged and exits with
        // 1. That makes the 0 after --call below proof that the raised count was noticed.
        EXPECT_EQ(board.run().exit_code, 0);
        EXPECT_EQ(board.run().exit_code, 1) << "the same call again is an incomplete logon";

        RunResult next = make_board({"--call", board.root()});
        ASSERT_EQ(next.exit_code, 0) << next.err;
        // The whole file is compared, so a change to any other byte or record fails as well.
        EXPECT_EQ(board.read(l.file), with_count(users, l, alice, count_of(users, l, alice) + 1));
        EXPECT_EQ(board.read("GTUSER.BBS"), "1 ALICE WALKER 2400\r\n");
        RunResult second = board.run();
        EXPECT_EQ(second.exit_code, 0) << second.err;

        // Another user, named in small letters: GTUSER.BBS names them as
        // the user file lists them.
        const std::size_t other = alice == 0 ? 1 : 0;
        std::string name = name_of(users, l, other);
        std::string typed = name;
        for (char& c : typed)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // Read afresh, since Alice's count has been raised since `users` was read.
        const std::string before = board.read(l.file);
        next = make_board({"--call", board.root(), "--caller", typed});
        ASSERT_EQ(next.exit_code, 0) << next.err;
        EXPECT_EQ(board.read(l.file), with_count(before, l, other, count_of(before, l, other) + 1));
        EXPECT_EQ(board.read("GTUSER.BBS"), "1 " + name + " 2400\r\n");
        EXPECT_EQ(board.run().exit_code, 0);

        // Nobody of that name: nothing changes.
        const std::string now = board.read(l.file);
        // The refusal must come before either file is written: both are compared with their state
        // after the previous call.
        next = make_board({"--call", board.root(), "--caller", "NOBODY ATALL"});
        EXPECT_EQ(next.exit_code, 1);
        EXPECT_NE(next.err.find("NOBODY ATALL is in no USER.CTL or _USER.CTL"), std::string::npos) << next.err;
        EXPECT_EQ(board.read(l.file), now);
        EXPECT_EQ(board.read("GTUSER.BBS"), "1 " + name + " 2400\r\n");
    }
}

}  // namespace
}  // namespace zelk::test
