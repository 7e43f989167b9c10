// The search of the user control file, which reads it in blocks of many
// records: the caller must be found wherever the block boundaries fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_record.h"
#include "run/user_lookup.h"
#include "support/board.h"
#include "support/scripted_backend.h"
#include "window/console_backend.h"

namespace zelk {
namespace {

using enum LookupResult;

struct UserLookup : ::testing::Test {
    test::Board board;
    ScriptedBackend backend;

    void SetUp() override { set_console_backend(&backend); }
    void TearDown() override { set_console_backend(nullptr); }

    // Looks `caller` up in a file of the given records (and trailing bytes).
    LookupResult look_up(char version, const std::string& bytes, const char* caller, UserControlRecord& found)
    {
        board.write(version == '2' ? "_USER.CTL" : "USER.CTL", bytes);
        ConfigRecord cfg = default_config();
        cfg.gt_version = version;
        zelk::UserLookup user = look_up_user(DosPath(board.root() + "/"), cfg, caller);
        found = user.record;
        return user.result;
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

// The records of one block of reading: as many whole ones as fit the budget.
std::size_t per_block(char version) { return user_block_budget / user_record_size(version); }

TEST_F(UserLookup, TheCallerIsFoundOnEitherSideOfEveryBlockBoundary)
{
    struct Case {
        char version;
        std::size_t count, at;
    };
    std::vector<Case> cases;
    for (char version : {'1', '2'}) {
        const std::size_t block = per_block(version);
        const std::size_t count = 2 * block + block / 3;  // two whole blocks and part of a third
        cases.push_back({version, 1, 0});
        for (std::size_t at : {std::size_t{0}, block - 1, block, 2 * block - 1, 2 * block, count - 1})
            cases.push_back({version, count, at});
        cases.push_back({version, 2 * block, 2 * block - 1});  // the file ends with a block
    }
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
