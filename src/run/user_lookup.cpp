#include "run/user_lookup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_text.h"
#include "run/bbs_environment.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

// Field offsets: name, total calls, city, access level.
struct Layout {
    std::size_t name, total_calls, city, access_level;
};
constexpr Layout layout_v1{1, 66, 71, 134};
constexpr Layout layout_v2{1, 215, 104, 177};

const Layout& layout_of(char version) { return version == '2' ? layout_v2 : layout_v1; }

std::string text_at(const UserControlRecord& record, std::size_t offset)
{
    std::size_t size = user_record_size(record.version);
    const char* start = reinterpret_cast<const char*>(record.bytes + offset);
    std::size_t length = ::strnlen(start, size - offset);
    return std::string(start, length);
}

constexpr std::size_t block_budget = 128 * 1024;
constexpr std::size_t block_alignment = 4096;

struct AlignedFree {
    void operator()(unsigned char* p) const { std::free(p); }
};

[[noreturn]] void cannot_open(const std::string& path, int error)
{
    diagnose_file("cannot open the user control file", path, error);
    console_window(Rect{1, 1, 80, 24});
    console_text_background(Background::black);
    console_show_cursor();
    console_clear_window();
    framed_screen(Rect{20, 5, 61, 10}, Background::red, Color::white, Frame::double_line, shadow_in(Color::dark_grey));
    center_line("\nFATAL ERROR!\n");
    center_line("\aUnable to Open\n");
    center_line(path.c_str());
    console_text_color(Color::yellow);
    center_line(bbs_environment().lan_path ? "\nPlease Double Check Your LAN PATH"
                                           : "\nPlease Double Check Your GTPATH");
    end_program(2);
}

void show_not_found(const char* caller_name)
{
    framed_screen(Rect{1, 1, 80, 24}, Background::cyan, Color::yellow, Frame::single_line, no_shadow);
    framed_screen(Rect{21, 5, 62, 10}, Background::red, Color::yellow, Frame::double_line, shadow_in(Color::dark_grey));
    console_text_color(Color::white);
    center_line("\nA Fatal Error Has Occurred!\n");
    center_line("I Was Unable To Locate\n");
    console_text_color(Color::yellow);
    center_line(caller_name);
    console_text_color(Color::white);
    center_line("\nIn The USER.CTL File");
}

}  // namespace

std::size_t user_record_size(char version) { return version == '2' ? user_record_size_v2 : user_record_size_v1; }

const char* user_control_file_name(char version) { return version == '2' ? "_USER.CTL" : "USER.CTL"; }

std::string user_name(const UserControlRecord& record) { return text_at(record, layout_of(record.version).name); }

std::string user_city(const UserControlRecord& record) { return text_at(record, layout_of(record.version).city); }

std::uint32_t user_total_calls(const UserControlRecord& record)
{
    const unsigned char* p = record.bytes + layout_of(record.version).total_calls;
    if (record.version == '2')
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

std::uint32_t user_access_level(const UserControlRecord& record)
{
    const unsigned char* p = record.bytes + layout_of(record.version).access_level;
    if (record.version == '2')
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return p[0];
}

char user_access_letter(const UserControlRecord& record)
{
    return static_cast<char>(user_access_level(record) & 0xFF);
}

bool same_name(const char* a, std::size_t a_size, const char* b, std::size_t b_size)
{
    for (std::size_t i = 0; i < 31; ++i) {
        char x = i < a_size ? a[i] : '\0';
        char y = i < b_size ? b[i] : '\0';
        if (upper(x) != upper(y))
            return false;
        if (x == '\0')
            return true;
    }
    return true;
}

LookupResult access_filter(const UserControlRecord& record, const ConfigRecord& config)
{
    // A character widened with its sign: a sysop's level above 127 (a letter of
    // the code page's upper half) ranks as it does on the existing boards.
    auto widened = [](char c) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c))); };
    bool v2 = record.version == '2';
    std::uint32_t level = user_access_level(record);
    if (v2 ? level > widened(config.min_access)
           : static_cast<signed char>(level) > static_cast<signed char>(config.min_access))
        return access_too_low;
    if (names_none(config.excluded_levels))
        return included;
    std::size_t count = ::strnlen(config.excluded_levels, sizeof config.excluded_levels);
    for (std::size_t i = 0; i < count; ++i) {
        char c = config.excluded_levels[i];
        if (v2 ? widened(c) == level : c == static_cast<char>(level))
            return excluded;
    }
    return included;
}

UserSearch find_user(const char* caller_name, char version, UserControlRecord& record)
{
    UserSearch out;
    out.path = data_dir() + user_control_file_name(version);
    int fd = dos_open_read(out.path);
    if (fd < 0) {
        out.error = errno;
        return out;
    }

    // A board's file may hold a hundred thousand users, and the caller is
    // often near its end: it is read in blocks of whole records, as many as
    // fit in 128 KiB, which stays in the processor's cache between the read
    // and the search. The block is aligned to a page: the kernel copies into
    // a buffer 16 bytes off a cache line (what new[] gives) at a third of the
    // speed.
    const std::size_t size = user_record_size(version);
    const std::size_t block_bytes = block_budget / size * size;
    std::unique_ptr<unsigned char, AlignedFree> block(
        static_cast<unsigned char*>(std::aligned_alloc(block_alignment, block_budget)));
    if (!block) {
        ::close(fd);
        out.error = ENOMEM;
        return out;
    }
    out.opened = true;
    std::size_t caller_length = ::strnlen(caller_name, 31);
    char first = upper(caller_name[0]);
    std::size_t index = 0;
    for (off_t offset = 0;; offset += static_cast<off_t>(block_bytes)) {
        std::size_t got = pread_fully(fd, block.get(), block_bytes, offset);
        std::size_t whole = got / size;  // a record cut short at the end is no user
        const unsigned char* end = block.get() + whole * size;
        for (const unsigned char* bytes = block.get(); bytes < end; bytes += size, ++index) {
            const char* name = reinterpret_cast<const char*>(bytes + 1);
            if (upper(name[0]) != first)
                continue;
            if (same_name(name, size - 1, caller_name, caller_length)) {
                record.version = version;
                std::memcpy(record.bytes, bytes, size);
                ::close(fd);
                out.found = true;
                out.index = index;
                return out;
            }
        }
        if (got < block_bytes)
            break;
    }
    ::close(fd);
    return out;
}

LookupResult look_up_user(const char* caller_name, UserControlRecord& record)
{
    const ConfigRecord& cfg = config();
    UserSearch search = find_user(caller_name, cfg.gt_version, record);
    if (!search.opened)
        cannot_open(search.path, search.error);
    if (search.found)
        return access_filter(record, cfg);
    diagnose(std::string("caller '") + caller_name + "' is not in " + shown_host_path(search.path) + "; no call is logged");
    show_not_found(caller_name);
    return not_found;
}

}  // namespace zelk
