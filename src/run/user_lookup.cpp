#include "run/user_lookup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "dos/dos_file.h"
#include "dos/dos_text.h"
#include "dos/host_files.h"
#include "dos/unique_fd.h"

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

constexpr std::size_t block_alignment = 4096;

struct AlignedFree {
    void operator()(unsigned char* p) const { ::operator delete(p, std::align_val_t{block_alignment}); }
};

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
        return LookupResult::access_too_low;
    if (names_none(config.excluded_levels))
        return LookupResult::included;
    std::size_t count = ::strnlen(config.excluded_levels, sizeof config.excluded_levels);
    for (std::size_t i = 0; i < count; ++i) {
        char c = config.excluded_levels[i];
        if (v2 ? widened(c) == level : c == static_cast<char>(level))
            return LookupResult::excluded;
    }
    return LookupResult::included;
}

namespace {

// One reading of the user control file from its start.
struct Scan {
    bool found = false;
    std::size_t index = 0;   // of the caller's record
    UserControlRecord record;  // the caller's, when found
    std::int64_t bytes = 0;  // read before the file ended (or the caller was found)
    int error = 0;           // the read that failed
};

// A board's file may hold a hundred thousand users, and the caller is often
// near its end: it is read in blocks of whole records, as many as fit in the
// budget, which stays in the processor's cache between the read and the
// search. The file is read up to `known_size`, its size as last looked at:
// a block that reaches that end needs no read behind it to find the end
// (a file grown since shows in the look after the reading).
Scan scan_for_caller(int fd, unsigned char* block, char version, const char* caller_name, std::int64_t known_size)
{
    Scan out;
    const std::size_t size = user_record_size(version);
    const std::size_t block_bytes = user_block_budget / size * size;
    std::size_t caller_length = ::strnlen(caller_name, 31);
    char first = upper(caller_name[0]);
    for (long long offset = 0;; offset += static_cast<long long>(block_bytes)) {
        std::size_t want = block_bytes;
        if (known_size >= offset && known_size - offset < static_cast<std::int64_t>(block_bytes))
            want = static_cast<std::size_t>(known_size - offset);
        ReadResult read = host::read_at(fd, block, want, offset);
        std::size_t got = read.count;
        out.bytes += static_cast<std::int64_t>(got);
        // A failed read is no end of the file, the caller may be behind it;
        // and a disk that fails here is told even when the caller came
        // before the failure.
        if (got < want && read.error != 0) {
            out.error = read.error;
            return out;
        }
        std::size_t whole = got / size;  // a record cut short at the end is no user
        const unsigned char* end = block + whole * size;
        for (const unsigned char* bytes = block; bytes < end; bytes += size, ++out.index) {
            const char* name = reinterpret_cast<const char*>(bytes + 1);
            if (upper(name[0]) != first)
                continue;
            if (same_name(name, size - 1, caller_name, caller_length)) {
                out.record.version = version;
                std::memcpy(out.record.bytes, bytes, size);
                out.found = true;
                return out;
            }
        }
        if (got < block_bytes)
            return out;
    }
}

bool same_time(const FileTime& a, const FileTime& b) { return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds; }

bool same_size_and_time(const FileState& a, const FileState& b)
{
    return a.size == b.size && same_time(a.modified, b.modified);
}

// How long a search waits for a user file that another node's BBS is
// saving (it truncates the file, then writes it whole) to be whole again:
// longer than such a save takes on a busy disk, short beside a call. The
// pauses between looks at it grow from 1 ms to 32 ms.
constexpr std::chrono::milliseconds rereading_wait(300);
constexpr std::chrono::milliseconds longest_pause(32);

}  // namespace

UserSearch find_user(const DosPath& data_dir, const char* caller_name, char version)
{
    UserSearch out;
    out.path = data_dir.file(user_control_file_name(version));
    OpenResult opened = open_dos_file(out.path);
    if (!opened.ok()) {
        out.error = opened.error;
        return out;
    }
    UniqueFd fd = std::move(opened.fd);
    // The first reading starts from the file as the open found it.
    std::optional<FileState> opened_as = opened.state;

    // The block is aligned to a page: the kernel copies into a buffer 16
    // bytes off a cache line (what new[] gives) at a third of the speed.
    std::unique_ptr<unsigned char, AlignedFree> block(
        static_cast<unsigned char*>(::operator new(user_block_budget, std::align_val_t{block_alignment}, std::nothrow)));
    if (!block) {
        out.error = ENOMEM;
        return out;
    }
    out.opened = true;
    const auto size = static_cast<std::int64_t>(user_record_size(version));
    auto failed = [&](int error) {
        out.read_failed = true;
        out.error = error;
        return std::move(out);
    };
    // A save by another node truncates the file and writes it again, on the
    // same file: the descriptor stays good, and each reading looks at what
    // the file holds by then.
    using clock = std::chrono::steady_clock;
    std::optional<clock::time_point> given_up_at;
    std::chrono::milliseconds pause(1);
    // Waits a little more; false once the wait is over.
    auto wait = [&] {
        clock::time_point now = clock::now();
        if (!given_up_at)
            given_up_at = now + rereading_wait;
        if (now >= *given_up_at)
            return false;
        std::this_thread::sleep_for(std::min<clock::duration>(pause, *given_up_at - now));
        pause = std::min(pause * 2, longest_pause);
        return true;
    };
    for (;;) {
        StateResult before = opened_as ? StateResult{*opened_as, 0} : host::state_of(fd.get());
        opened_as.reset();
        if (!before.ok())
            return failed(before.error);
        Scan scan = scan_for_caller(fd.get(), block.get(), version, caller_name, before.state.size);
        if (scan.found) {
            out.found = true;
            out.record = scan.record;
            out.index = scan.index;
            return out;
        }
        if (scan.error != 0)
            return failed(scan.error);
        StateResult after = host::state_of(fd.get());
        if (!after.ok())
            return failed(after.error);
        // Moved while it was read, or ended before the size it had then.
        bool moved = !same_size_and_time(before.state, after.state) || scan.bytes < before.state.size;
        // Empty, or ending inside a record: caught between the truncation
        // and the write that follows it, or in the middle of that write.
        bool unsettled = after.state.size == 0 || after.state.size % size != 0;
        if (!moved && !unsettled)
            return out;
        // A file that moved is read again after a pause; one that looks
        // caught in a save, once it has changed.
        for (bool changed = moved; !changed;) {
            if (!wait())
                return out;
            StateResult later = host::state_of(fd.get());
            if (!later.ok())
                return failed(later.error);
            changed = !same_size_and_time(after.state, later.state);
        }
        if (moved && !wait())
            return out;
    }
}

UserLookup look_up_user(const DosPath& data_dir, const ConfigRecord& config, const char* caller_name)
{
    UserSearch search = find_user(data_dir, caller_name, config.gt_version);
    UserLookup out;
    out.path = std::move(search.path);
    if (!search.opened) {
        out.result = LookupResult::unopened;
        out.error = search.error;
    } else if (search.read_failed) {
        out.result = LookupResult::unreadable;
        out.error = search.error;
    } else if (search.found) {
        out.record = search.record;
        out.result = access_filter(out.record, config);
    }
    return out;
}

}  // namespace zelk
