// The search of the user control file, which reads it in blocks of many
// records: the caller must be found wherever the block boundaries fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_record.h"
#include "run/bbs_environment.h"
#include "run/user_lookup.h"
#include "support/board.h"
#include "window/console_backend.h"
#include "window/scripted_backend.h"

namespace zelk {
namespace {

struct UserLookup : ::testing::Test {
    test::Board board;
    ScriptedBackend backend;

    void SetUp() override { set_console_backend(&backend); }
    void TearDown() override
    {
        set_console_backend(nullptr);
        config() = default_config();
        bbs_environment() = {};
    }

    // Looks `caller` up in a file of the given records (and trailing bytes).
    LookupResult look_up(char version, const std::string& bytes, const char* caller, UserControlRecord& found)
    {
        board.write(version == '2' ? "_USER.CTL" : "USER.CTL", bytes);
        config() = default_config();
        config().gt_version = version;
        bbs_environment().gt_dir = board.root() + "/";
        bbs_environment().lan_path.reset();
        return look_up_user(caller, found);
    }
};

// Users whose names differ from the caller's only after its end, so that
// every record before the caller's is compared to the last character.
std::string users_with_caller_at(char version, std::size_t count, std::size_t at)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = i == at ? "JOHN SMITH" : "JOHN SMITH" + std::to_string(i);
        bytes += test::user_record(version, {name, "TOWN " + std::to_string(i), 100, 'A'});
    }
    return bytes;
}

TEST_F(UserLookup, TheCallerIsFoundOnEitherSideOfEveryBlockBoundary)
{
    // 256 records of 512 bytes or 744 of 176 bytes make one block of reading.
    struct Case {
        char version;
        std::size_t count, at;
    } cases[] = {
        {'2', 1, 0},     {'2', 600, 0},   {'2', 600, 255}, {'2', 600, 256},
        {'2', 600, 511}, {'2', 600, 512}, {'2', 600, 599}, {'2', 512, 511},
        {'1', 1, 0},     {'1', 1600, 743}, {'1', 1600, 744}, {'1', 1600, 1488}, {'1', 1600, 1599},
    };
    for (const Case& c : cases) {
        UserControlRecord found;
        LookupResult result = look_up(c.version, users_with_caller_at(c.version, c.count, c.at), "john smith", found);
        EXPECT_EQ(result, included) << c.version << " " << c.count << " " << c.at;
        EXPECT_EQ(user_city(found), "TOWN " + std::to_string(c.at)) << c.version << " " << c.count << " " << c.at;
        EXPECT_EQ(found.version, c.version);
    }
}

TEST_F(UserLookup, TheFirstOfTwoRecordsOfTheSameNameIsTheCallers)
{
    std::string bytes = users_with_caller_at('2', 300, 10);
    bytes += test::user_record('2', {"JOHN SMITH", "LATER TOWN", 5, 'A'});
    UserControlRecord found;
    EXPECT_EQ(look_up('2', bytes, "JOHN SMITH", found), included);
    EXPECT_EQ(user_city(found), "TOWN 10");
}

TEST_F(UserLookup, ARecordCutShortAtTheEndOfTheFileIsNoUser)
{
    for (char version : {'1', '2'}) {
        std::string whole = test::user_record(version, {"JOHN SMITH", "CUT TOWN", 5, 'A'});
        std::string bytes = users_with_caller_at(version, 3, 99) + whole.substr(0, whole.size() - 1);
        UserControlRecord found;
        EXPECT_EQ(look_up(version, bytes, "JOHN SMITH", found), not_found) << version;
    }
}

TEST_F(UserLookup, AnEmptyFileFindsNobody)
{
    UserControlRecord found;
    EXPECT_EQ(look_up('2', "", "JOHN SMITH", found), not_found);
}

}  // namespace
}  // namespace zelk
