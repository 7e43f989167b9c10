// The check's forecast of a replacement must be what the writer then meets:
// the same targets through plan_replacement() and FileReplacement::begin().
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "dos/file_replace.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;
using test::write_file;

// Turns the result into text so that a failed comparison prints a readable name instead of a bare
// number.
const char* start_name(ReplaceStart start)
{
    switch (start) {
    case ReplaceStart::ready: return "ready";
    case ReplaceStart::in_place: return "in_place";
    case ReplaceStart::not_writable: return "not_writable";
    case ReplaceStart::refused_link: return "refused_link";
    case ReplaceStart::failed: return "failed";
    }
    return "?";
}

// Each case compares the forecast with the expected result and then begin() with the forecast, on
// the same folder and with the same arguments. The forecast has to come first, because begin() is
// free to change the folder and the forecast is not.
TEST(ReplacePlan, ForetellsWhatTheWriterMeetsAndCreatesNothing)
{
    struct Case {
        const char* what;
        const char* target;  // under the folder
        // Sets up the files for one case in a fresh, empty folder, so cases cannot affect each
        // other and may reuse names such as OLD.TXT.
        std::function<void(const TempDir&)> prepare;
        bool root_respects_read_only;
        ReplaceStart expected;
        bool root_only;
    };
    const Case cases[] = {
        {"a new file", "NEW.TXT", [](const TempDir&) {}, false, ReplaceStart::ready, false},
        {"an existing file", "OLD.TXT", [](const TempDir& d) { write_file(d.file("OLD.TXT"), "x"); }, false,
         ReplaceStart::ready, false},
        {"a folder under the name", "SUB", [](const TempDir& d) { ::mkdir(d.file("SUB").c_str(), 0755); }, false,
         ReplaceStart::not_writable, false},
        {"a missing folder", "NONE/NEW.TXT", [](const TempDir&) {}, false, ReplaceStart::failed, false},
        {"a file where a folder should be", "OLD.TXT/NEW.TXT", [](const TempDir& d) { write_file(d.file("OLD.TXT"), "x"); },
         false, ReplaceStart::failed, false},
        {"a read-only file, root respecting it", "RO.TXT",
         [](const TempDir& d) {
             // The contents are written before the mode drops to 0444; an ordinary user could not
             // open the file for writing afterwards.
             write_file(d.file("RO.TXT"), "x");
             ::chmod(d.file("RO.TXT").c_str(), 0444);
         },
         true, ReplaceStart::not_writable, false},
        {"a link of another user in a folder others may write", "PUB/LINK.TXT",
         [](const TempDir& d) {
             ::mkdir(d.file("PUB").c_str(), 0777);
             ::chmod(d.file("PUB").c_str(), 01777);
             // The target lies outside PUB and is an ordinary file, so the refusal can come only
             // from the link's owner and the mode of PUB.
             write_file(d.file("REAL.TXT"), "x");
             ::symlink(d.file("REAL.TXT").c_str(), d.file("PUB/LINK.TXT").c_str());
             ::lchown(d.file("PUB/LINK.TXT").c_str(), 65534, 65534);
         },
         false, ReplaceStart::refused_link, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root_only && ::geteuid() != 0)
            continue;  // only root can give a link to another user
        TempDir dir;
        c.prepare(dir);
        ReplaceOptions options;
        options.root_respects_read_only = c.root_respects_read_only;
        HostPath target(dir.file(c.target));
        // A folder's modification time moves when a name is added to it or removed from it, so
        // even a temporary that was created and deleted again would show.
        struct stat before {};
        ::stat(dir.path().c_str(), &before);
        ReplacePlan plan = plan_replacement(target, options, true);
        struct stat after {};
        ::stat(dir.path().c_str(), &after);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the folder changed";
        // Seconds are compared too, since equal nanoseconds alone could belong to different
        // moments.
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_STREQ(start_name(plan.start), start_name(c.expected));

        FileReplacement replacement;
        EXPECT_STREQ(start_name(replacement.begin(target, options, true)), start_name(plan.start));
        // Ends the attempt without a commit, so the target is not replaced.
        replacement.abandon();
    }
}

}  // namespace
}  // namespace zelk
