// The caller log of any bytes, read by the bulletin writer under a
// ConfigRecord of any bytes: 267 bytes of record, one byte choosing which
// of the four bulletins are written (into the scratch folder, whatever the
// record's paths say), the rest ZELK.DAT. Nothing is read beyond a record,
// the totals are the whole sum of the records' counts, the 7-bit ASCII file
// holds no escape, and every escape of the ANSI files is one of the layout's.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_log_reader.h"
#include "bulletin/caller_record.h"
#include "dos/unique_fd.h"
#include "scratch.h"

using namespace zelk;

namespace {

template <std::size_t N>
void set_path(char (&field)[N], bool used, const char* path)
{
    std::memset(field, 0, N);
    std::strcpy(field, used ? path : "NONE");
}

// ESC [ parameters, then one final byte; the finals and numbers the layouts use.
void check_escapes(const std::string& ansi)
{
    for (std::size_t at = 0; (at = ansi.find('\x1B', at)) != std::string::npos; ++at) {
        ZELK_FUZZ_CHECK(at + 2 < ansi.size() && ansi[at + 1] == '[');
        std::size_t end = ansi.find_first_not_of("0123456789;", at + 2);
        ZELK_FUZZ_CHECK(end != std::string::npos);
        char final = ansi[end];
        ZELK_FUZZ_CHECK(final == 'm' || final == 'J' || final == 'K' || final == 'C' || final == 'H');
        if (final != 'm')
            continue;
        std::size_t start = at + 2;
        while (start <= end) {
            std::size_t stop = ansi.find_first_of(";m", start);
            std::string number = ansi.substr(start, stop - start);
            ZELK_FUZZ_CHECK(!number.empty() && number.size() <= 2);
            int n = std::stoi(number);
            ZELK_FUZZ_CHECK(n == 0 || n == 1 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47));
            start = stop + 1;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(ConfigRecord) + 1)
        return 0;
    ConfigRecord cfg;
    std::memcpy(&cfg, data, sizeof cfg);
    // The BBS name is the sysop's own text and goes out as typed, escapes
    // and all; control bytes in it are not what these checks are about.
    for (char& c : cfg.bbs_name)
        if (c != '\0' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F))
            c = '?';
    const std::uint8_t which = data[sizeof cfg];
    set_path(cfg.today_ascii_path, which & 1, "F:\\T.TXT");
    set_path(cfg.today_ansi_path, which & 2, "F:\\T.ANS");
    set_path(cfg.yesterday_ascii_path, which & 4, "F:\\Y.TXT");
    set_path(cfg.yesterday_ansi_path, which & 8, "F:\\Y.ANS");
    const std::uint8_t* log = data + sizeof cfg + 1;
    const std::size_t log_size = size - sizeof cfg - 1;
    const std::string log_file = fuzz::scratch_file("ZELK.DAT");
    fuzz::put_file(log_file, log, log_size);
    for (const char* name : {"T.TXT", "T.ANS", "Y.TXT", "Y.ANS"})
        ::unlink(fuzz::scratch_file(name).c_str());

    // The reader alone: whole records, in order, the cut one at the end left out.
    CallerLogReader reader;
    ZELK_FUZZ_CHECK(reader.open(DosPath("F:\\ZELK.DAT")) == LogOpen::opened);
    std::size_t records = 0;
    std::uint64_t total = 0;
    while (std::optional<CallerRecord> record = reader.next()) {
        ZELK_FUZZ_CHECK(std::memcmp(&*record, log + records * sizeof(CallerRecord), sizeof(CallerRecord)) == 0);
        total += static_cast<std::uint16_t>(record->calls_today);
        ++records;
    }
    ZELK_FUZZ_CHECK(records == log_size / sizeof(CallerRecord));
    reader.close();

    ZELK_FUZZ_CHECK(write_today_bulletins(cfg, DosPath("F:\\")).result == BulletinResult::done);
    std::string ascii = fuzz::get_file(fuzz::scratch_file("T.TXT"));
    std::string ansi = fuzz::get_file(fuzz::scratch_file("T.ANS"));
    ZELK_FUZZ_CHECK(ascii.empty() == !(which & 1));
    ZELK_FUZZ_CHECK(ansi.empty() == !(which & 2));
    if (cfg.ascii_bits == '7')
        ZELK_FUZZ_CHECK(ascii.find('\x1B') == std::string::npos);
    check_escapes(ansi);
    if (cfg.totals_box == 'Y') {
        // The whole sum of the counts as stored: no wrap, no sign.
        std::string line = "Total Calls Today " + std::to_string(total) + " ";
        if (which & 1)
            ZELK_FUZZ_CHECK(ascii.find(line) != std::string::npos);
    }

    // As the change of day writes them: from the log it holds open.
    {
        UniqueFd held(::open(log_file.c_str(), O_RDONLY));
        ZELK_FUZZ_CHECK(write_yesterday_bulletins(cfg, DosPath("F:\\"), HeldLog{held.get()}).result == BulletinResult::done);
    }
    if (cfg.ascii_bits == '7')
        ZELK_FUZZ_CHECK(fuzz::get_file(fuzz::scratch_file("Y.TXT")).find('\x1B') == std::string::npos);
    check_escapes(fuzz::get_file(fuzz::scratch_file("Y.ANS")));
    // The log stays: its holder deletes it.
    ZELK_FUZZ_CHECK(::access(log_file.c_str(), F_OK) == 0);
    return 0;
}
