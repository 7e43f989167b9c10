// The log's reader: whole records, a cut-short tail passed over, and a read
// that fails told from the end of the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bulletin/caller_log_reader.h"
#include "bulletin_fixture.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

TEST(CallerLogReader, ATailIsPassedOverAndAFailedReadIsTold)
{
    TempDir dir;
    // Enough records to straddle the reader's blocks, then a cut-short one.
    std::string log;
    for (int i = 0; i < 1500; ++i)
        log += caller_record("CALLER " + std::to_string(i), "CITY", static_cast<std::int16_t>(i), 1);
    log += std::string(65, 'Z');
    write_file(dir.file("ZELK.DAT"), log);

    CallerLogReader reader;
    ASSERT_EQ(reader.open(DosPath(dir.file("ZELK.DAT"))), LogOpen::opened);
    int count = 0;
    while (std::optional<CallerRecord> record = reader.next()) {
        EXPECT_STREQ(record->name, ("CALLER " + std::to_string(count)).c_str());
        EXPECT_EQ(record->total_calls, count);
        ++count;
    }
    EXPECT_EQ(count, 1500);
    EXPECT_EQ(reader.read_error(), 0);
    reader.close();

    // A descriptor that cannot be read (a folder) ends the records with the
    // system's reason, where the end of a file ends them with none.
    int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    reader.attach(folder);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.read_error(), EISDIR);
    reader.rewind();
    EXPECT_EQ(reader.read_error(), 0);
    reader.close();
    ::close(folder);
}

}  // namespace
}  // namespace zelk::test
