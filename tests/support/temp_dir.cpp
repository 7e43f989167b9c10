// Portable: built into the Windows test program too (tests/windows.cmake).
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace zelk::test {

// A new folder of a random name in $TMPDIR, else in the system's folder for
// temporary files; made where nothing had the name, so no two tests share one.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::error_code ec;
    std::filesystem::path folder = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path(ec);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "zelk-test-%06llx",
                      static_cast<unsigned long long>(random() & 0xffffffULL));
        std::filesystem::path candidate = folder / name;
        if (std::filesystem::create_directory(candidate, ec)) {
            // For the owner alone, as mkdtemp makes it: the tests of shared
            // folders set wider rights themselves where they want them.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, ec);
            // From the root with its drive where the system has drives.
            std::filesystem::path full = std::filesystem::absolute(candidate, ec);
            path_ = (ec ? candidate : full).generic_string();
            return;
        }
    }
    ADD_FAILURE() << "cannot make a temporary folder in " << folder.string();
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    // Read whole into one string of the file's size: a board's copy of a
    // sanitized program is tens of megabytes, read back many times a test,
    // and a buffer grown as it goes (then copied out) costs its size again
    // at every step.
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string all(ec ? 0 : static_cast<std::size_t>(size), '\0');
    in.read(all.data(), static_cast<std::streamsize>(all.size()));
    all.resize(static_cast<std::size_t>(in.gcount()));
    if (in) {  // a file that grew, or one whose size says nothing (/proc)
        std::ostringstream rest;
        rest << in.rdbuf();
        all += rest.str();
    }
    return all;
}

void append_file(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

void copy_file_bytes(const std::string& from, const std::string& to)
{
    // The system copies it (copy_file_range, sendfile), without the bytes
    // passing through this process.
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        ADD_FAILURE() << "cannot copy " << from << " to " << to << ": " << ec.message();
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace zelk::test
