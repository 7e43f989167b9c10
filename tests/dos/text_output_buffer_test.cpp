// Portable: built into the Windows test program too (tests/windows.cmake).
// A bulletin is written in many small pieces and a few long ones through one
// buffer: whichever way the bytes arrive, and wherever a line feed falls
// against the buffer's end, the file holds each line feed as CR LF and every
// other byte as it came.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dos/text_output.h"
#include "support/dos_text.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

// Text with line feeds at every distance from each other, runs of one byte
// far longer than any buffer, and a long stretch of nothing but line feeds.
std::string awkward_text()
{
    std::string text;
    for (int gap = 0; gap < 300; ++gap) {
        text.append(static_cast<std::size_t>(gap), static_cast<char>('a' + gap % 26));
        text += '\n';
    }
    text.append(70000, '-');
    text.append(40000, '\n');
    text += "\x1B[0;30;47m\xDB\xDF\r\x1A";
    text.append(33333, ' ');
    text += "end\n";
    return text;
}

// Splits `text` into the runs of one repeated byte that make it up.
template <typename Each>
void for_each_run(const std::string& text, Each each)
{
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && text[j] == text[i])
            ++j;
        each(text[i], static_cast<int>(j - i));
        i = j;
    }
}

TEST(DosTextOutputBuffer, EveryWayOfWritingGivesTheSameFile)
{
    const std::string text = awkward_text();
    const std::string expected = test::dos(text);
    struct Way {
        const char* name;
        std::function<void(DosTextOutput&)> write;
    } ways[] = {
        {"whole", [&](DosTextOutput& out) { out.write(text); }},
        {"byte by byte", [&](DosTextOutput& out) { for (char c : text) out.put(c); }},
        {"pieces of 7",
         [&](DosTextOutput& out) {
             for (std::size_t i = 0; i < text.size(); i += 7)
                 out.write(std::string_view(text).substr(i, 7));
         }},
        {"pieces of 5000",
         [&](DosTextOutput& out) {
             for (std::size_t i = 0; i < text.size(); i += 5000)
                 out.write(std::string_view(text).substr(i, 5000));
         }},
        {"runs", [&](DosTextOutput& out) { for_each_run(text, [&](char c, int n) { out.repeat(c, n); }); }},
        {"runs and bytes mixed",
         [&](DosTextOutput& out) {
             bool as_run = false;
             for_each_run(text, [&](char c, int n) {
                 if (as_run)
                     out.repeat(c, n);
                 else
                     out.write(std::string(static_cast<std::size_t>(n), c));
                 as_run = !as_run;
             });
         }},
    };
    for (const Way& way : ways) {
        test::TempDir dir;
        DosTextOutput out;
        ASSERT_TRUE(out.open(DosPath(dir.file("OUT.TXT"))).ok()) << way.name;
        way.write(out);
        ASSERT_TRUE(out.commit().ok()) << way.name;
        std::string got = test::read_file(dir.file("OUT.TXT"));
        ASSERT_EQ(got.size(), expected.size()) << way.name;
        EXPECT_TRUE(got == expected) << way.name << ": first difference at byte "
                                     << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
    }
}

TEST(DosTextOutputBuffer, ALineFeedAtEachPlaceAroundTheBuffersEnd)
{
    // Whatever the buffer's size, one of these prefixes puts the CR of the
    // line feed in its last byte and the LF in the next buffer.
    for (std::size_t prefix = 4090; prefix < 4100; ++prefix) {
        for (std::size_t power = 4096; power <= 65536; power *= 2) {
            std::size_t before = power - 4096 + prefix;
            test::TempDir dir;
            DosTextOutput out;
            ASSERT_TRUE(out.open(DosPath(dir.file("OUT.TXT"))).ok());
            out.repeat('x', static_cast<int>(before));
            out.write("\nA\n");
            out.put('\n');
            ASSERT_TRUE(out.commit().ok());
            EXPECT_EQ(test::read_file(dir.file("OUT.TXT")), std::string(before, 'x') + "\r\nA\r\n\r\n") << before;
        }
    }
}

TEST(DosTextOutputBuffer, NothingAndNegativeRunsWriteNothing)
{
    test::TempDir dir;
    DosTextOutput out;
    ASSERT_TRUE(out.open(DosPath(dir.file("OUT.TXT"))).ok());
    out.write("");
    out.repeat('x', 0);
    out.repeat('x', -5);
    out.repeat('\n', -1);
    out.write("ok");
    ASSERT_TRUE(out.commit().ok());
    EXPECT_EQ(test::read_file(dir.file("OUT.TXT")), "ok");
}

}  // namespace
}  // namespace zelk
