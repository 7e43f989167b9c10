// Finding the caller in the BBS's user control file, and the access filter
// that decides whether the caller may appear in the bulletins.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config_record.h"
#include "dos/dos_path.h"

namespace zelk {

enum class LookupResult {
    included,
    not_found,
    access_too_low,
    excluded,
    unopened,    // the user control file could not be opened
    unreadable,  // ... or a read of it failed before the caller was found
};

inline constexpr std::size_t user_record_size_v1 = 176;  // USER.CTL, BBS 14.00 to 18.00
inline constexpr std::size_t user_record_size_v2 = 512;  // _USER.CTL, 18.00 and later

// The user control file is read in blocks of this many bytes at most, each
// a whole number of records.
inline constexpr std::size_t user_block_budget = 128 * 1024;

// One record of the user control file as read, whole; the fields the
// program uses are read from it by the functions below.
struct UserControlRecord {
    char version = '1';
    unsigned char bytes[user_record_size_v2] = {};
};

std::size_t user_record_size(char version);
const char* user_control_file_name(char version);

// A text field, bounded by the record's end when its NUL is missing.
std::string user_name(const UserControlRecord& record);
std::string user_city(const UserControlRecord& record);
std::uint32_t user_total_calls(const UserControlRecord& record);  // 16 bits in version '1'
std::uint32_t user_access_level(const UserControlRecord& record);  // the letter in version '1'
char user_access_letter(const UserControlRecord& record);

// Compares two names ignoring case over at most 31 characters.
bool same_name(const char* a, std::size_t a_size, const char* b, std::size_t b_size);

LookupResult access_filter(const UserControlRecord& record, const ConfigRecord& config);

// The user control file of `version` in `data_dir`, searched for
// `caller_name`; nothing is drawn or told. Another node's BBS may be
// rewriting the file meanwhile: a search that did not find the caller in a
// file that changed while it was read (or that was empty or ended inside a
// record) reads it again, a few times within a few hundred milliseconds,
// before it says the caller is not there.
struct UserSearch {
    DosPath path;             // as the program names it (DOS form)
    bool opened = false;
    int error = 0;            // why it could not be opened, or read
    bool read_failed = false;  // opened, but a read failed: `error` says why
    bool found = false;       // `record` then holds the caller's record
    std::size_t index = 0;    // of that record, counted from 0
    UserControlRecord record;
};
UserSearch find_user(const DosPath& data_dir, const char* caller_name, char version);

// The caller in the user control file that `config` names, and whether the
// access filter lets them into the bulletins.
struct UserLookup {
    LookupResult result = LookupResult::not_found;
    UserControlRecord record;  // the caller's: included, access_too_low, excluded
    DosPath path;              // the user control file (DOS form)
    int error = 0;             // unopened, unreadable: the system's reason
};
UserLookup look_up_user(const DosPath& data_dir, const ConfigRecord& config, const char* caller_name);

}  // namespace zelk
