// JSON strings as scripts read them: every byte either valid UTF-8 copied
// as it is, or an escape a strict reader takes.
#include <gtest/gtest.h>

#include <string>

#include "run/json_text.h"

namespace zelk {
namespace {

// Starts from an empty string, so the result is exactly what was appended, both quotes included.
std::string json(std::string_view text)
{
    std::string out;
    append_json_text(out, text);
    return out;
}

// The text is a std::string and not a pointer because one case holds a zero byte; that case also
// gives its length, 7, or the string would end before its first byte.
struct Case {
    const char* what;
    std::string text;
    std::string written;
};

TEST(JsonText, EachByteIsValidUtf8OrAnEscape)
{
    const Case cases[] = {
        {"plain ASCII", "/srv/gt/ZELK.DAT", "\"/srv/gt/ZELK.DAT\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"C0 controls and DEL", std::string("\0\x01\t\n\x1b\x1f\x7f", 7), "\"\\u0000\\u0001\\u0009\\u000a\\u001b\\u001f\\u007f\""},
        {"a Latin-1 u-umlaut alone", "/srv/b\xFC/x", "\"/srv/b\\u00fc/x\""},
        {"the same letter in UTF-8", "/srv/b\xC3\xBC/x", "\"/srv/b\xC3\xBC/x\""},
        {"three- and four-byte characters", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"a lead byte at the end", "ab\xC3", "\"ab\\u00c3\""},
        {"a lead byte before ASCII", "\xC3x", "\"\\u00c3x\""},
        {"a stray continuation byte", "\x80\xBF", "\"\\u0080\\u00bf\""},
        {"an overlong slash", "\xC0\xAF", "\"\\u00c0\\u00af\""},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\"\\u00e0\\u0080\\u00af\""},
        {"a surrogate", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        {"bytes never in UTF-8", "\xF5\xFF\xFE", "\"\\u00f5\\u00ff\\u00fe\""},
        {"a C1 control in UTF-8", "\xC2\x85|\xC2\xA0", "\"\\u0085|\xC2\xA0\""},
        {"a four-byte lead cut short", "\xF0\x9F\x98", "\"\\u00f0\\u009f\\u0098\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(json(c.text), c.written);
    }
}

TEST(JsonText, AppendsToWhatIsThere)
{
    std::string out = "{\"path\":";
    // Text already in the string must survive, and only the quoted value is added; closing the
    // object is left to the caller.
    append_json_text(out, "x");
    EXPECT_EQ(out, "{\"path\":\"x\"");
}

}  // namespace
}  // namespace zelk
