#include "config/config_storage.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "support/console_setup.h"
#include "support/scripted_backend.h"
#include "support/temp_dir.h"
#include "window/console.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Compares the raw memory of the record, so stale bytes behind a NUL count too; two records with
// equal texts can still differ here.
std::string record_bytes(const ConfigRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// The default record written out field by field.
std::string default_record_by_hand()
{
    // Starts as 267 zero bytes, so the rest of each text field is already NUL and put() copies
    // only the letters. The offsets are fixed by the stored form: a field that grows or moves in
    // the record makes these tests fail, and tails already written would no longer be read
    // correctly.
    std::string b(267, '\0');
    auto put = [&](std::size_t at, const char* text) { std::memcpy(&b[at], text, std::strlen(text)); };
    put(0, "Unknown BBS");
    put(37, "NONE");
    put(78, "NONE");
    put(119, "NONE");
    put(160, "NONE");
    b[201] = 'z';
    put(202, "NONE");
    put(239, "YY81");
    // Ten 16-bit values from 243 on: color i sits at 243 + 2 * i, so the last starts at 261 and
    // ends at 262, just before last_run_day.
    const int colors[10] = {0, 15, 1, 4, 15, 14, 0, 8, 7, 1};
    for (int i = 0; i < 10; ++i)
        b[243 + 2 * i] = static_cast<char>(colors[i]);  // little-endian, high bytes 0
    return b;  // last_run_day 0 at 263
}

struct ProgramFile : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("zelk");
    // The literal is split after \x7f because E and F are hex digits and would otherwise be taken
    // into the escape.
    std::string body = std::string("\x7f" "ELF") + std::string(1000, 'p');
    void SetUp() override
    {
        write_file(path, body);
        ::chmod(path.c_str(), 0755);
    }
    struct timespec mtime()
    {
        struct stat st;
        ::stat(path.c_str(), &st);
        return st.st_mtim;
    }
};

TEST_F(ProgramFile, WithoutTailLoadReportsMissingAndKeepsDefaults)
{
    LoadResult loaded = load_config(HostPath(path));
    EXPECT_EQ(loaded.status, ConfigLoad::missing);
    EXPECT_EQ(record_bytes(loaded.record), default_record_by_hand());
}

TEST_F(ProgramFile, FirstSaveAppendsTheTailThenLaterSavesRewriteOnlyTheRecord)
{
    // An old date, so that a save that touched it would show.
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);

    ConfigRecord r = default_config();
    SaveResult saved = save_config(r, HostPath(path));
    ASSERT_TRUE(saved.ok) << saved.reason;
    std::string after_first = read_file(path);
    EXPECT_EQ(after_first, body + "\nConfig!" + default_record_by_hand());
    EXPECT_EQ(mtime().tv_sec, 1000000000);
    EXPECT_EQ(mtime().tv_nsec, 123456789);

    std::strcpy(r.bbs_name, "Pell");  // stale bytes "wn BBS" stay after the NUL
    r.last_run_day = 0x01020304;
    ASSERT_TRUE(save_config(r, HostPath(path)).ok);
    std::string after_second = read_file(path);
    ASSERT_EQ(after_second.size(), after_first.size());
    std::string expected = default_record_by_hand();
    std::memcpy(&expected[0], "Pell\0", 5);
    expected[263] = 0x04, expected[264] = 0x03, expected[265] = 0x02, expected[266] = 0x01;
    EXPECT_EQ(after_second, body + "\nConfig!" + expected);
    EXPECT_EQ(mtime().tv_sec, 1000000000);

    struct stat st;
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    LoadResult back = load_config(HostPath(path));
    EXPECT_EQ(back.status, ConfigLoad::stored);
    EXPECT_EQ(record_bytes(back.record), expected);

    // Nothing is left behind in the folder but the lock the writers of the
    // program file take turns with.
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"zelk", ".ZELK.LCK"}));
}

TEST_F(ProgramFile, MarkerIsFoundInAnyCaseButNotWithANul)
{
    struct Case {
        const char* marker;
        ConfigLoad result;
    } cases[] = {{"Config!", ConfigLoad::stored}, {"CONFIG!", ConfigLoad::stored}, {"config!", ConfigLoad::stored},
                 {"cOnFiG!", ConfigLoad::stored}, {"Conf\0g!", ConfigLoad::missing}, {"Config?", ConfigLoad::missing}};
    for (const Case& c : cases) {
        ConfigRecord stored = default_config();
        std::strcpy(stored.bbs_name, "Stored");
        write_file(path, body + "\n" + std::string(c.marker, 7) + record_bytes(stored));
        LoadResult r = load_config(HostPath(path));
        EXPECT_EQ(r.status, c.result) << c.marker;
        EXPECT_STREQ(r.record.bbs_name, c.result == ConfigLoad::stored ? "Stored" : "Unknown BBS") << c.marker;
    }
}

TEST_F(ProgramFile, AReadOnlyProgramFileIsNotChangedAndTheFailureIsReported)
{
    ::chmod(path.c_str(), 0555);
    // No root skip is needed here: the refusal is expected even for a user whom the system would
    // let write to a file with mode 0555.
    SaveResult saved = save_config(default_config(), HostPath(path));
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, "the program file is read-only");
    EXPECT_EQ(read_file(path), body);
}

TEST_F(ProgramFile, AFolderThatCannotBeWrittenFailsCleanly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; the read-only program file case covers root";
    ::chmod(dir.path().c_str(), 0555);
    // The folder is closed only around this call and opened again before the checks, whatever they
    // find.
    SaveResult saved = save_config(default_config(), HostPath(path));
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, std::string("cannot write in the program's folder: ") + std::strerror(EACCES));
    EXPECT_EQ(read_file(path), body);
}

TEST_F(ProgramFile, ACopyCarriesItsOwnConfiguration)
{
    ConfigRecord r = default_config();
    std::strcpy(r.bbs_name, "First");
    ASSERT_TRUE(save_config(r, HostPath(path)).ok);
    std::string copy = dir.file("copy");
    std::filesystem::copy_file(path, copy);
    std::strcpy(r.bbs_name, "Second");
    ASSERT_TRUE(save_config(r, HostPath(copy)).ok);
    LoadResult a = load_config(HostPath(path)), b = load_config(HostPath(copy));
    ASSERT_EQ(a.status, ConfigLoad::stored);
    ASSERT_EQ(b.status, ConfigLoad::stored);
    EXPECT_STREQ(a.record.bbs_name, "First");
    EXPECT_STREQ(b.record.bbs_name, "Second");
}

TEST(SaveWhileRunning, TheRunningProgramIsReplacedNotWrittenInPlace)
{
    TempDir dir;
    std::string path = dir.file("sleeper");
    std::filesystem::copy_file("/bin/sleep", path);
    ::chmod(path.c_str(), 0755);
    pid_t child = ::fork();
    if (child == 0) {
        ::execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::usleep(100000);  // let it start running from the file
    std::string before = read_file(path);
    ConfigRecord r = default_config();
    SaveResult saved = save_config(r, HostPath(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(read_file(path), before + "\nConfig!" + record_bytes(r));
    LoadResult back = load_config(HostPath(path));
    EXPECT_EQ(back.status, ConfigLoad::stored);
    EXPECT_EQ(record_bytes(back.record), record_bytes(r));
}

// What the user sees of it, and the exit code, is the entry's (tests/run).
TEST(LoadConfig, AProgramFileThatCannotBeOpenedIsReportedWithItsReasonAndNothingShown)
{
    ScriptedBackend backend;
    set_console_backend(&backend);
    test::screen_clear_all();
    console_reset();
    LoadResult loaded{ConfigLoad::stored};
    int code = run_to_exit([&] { loaded = load_config(HostPath("/nonexistent/zelk")); });
    const ConfigRecord& r = loaded.record;
    set_console_backend(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(loaded.status, ConfigLoad::unreadable);
    EXPECT_EQ(loaded.error, ENOENT);
    EXPECT_EQ(record_bytes(r), default_record_by_hand());
    EXPECT_EQ(screen_cell(1, 1).ch, ' ');
}

}  // namespace
}  // namespace zelk
