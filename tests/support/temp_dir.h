// A temporary folder for one test, removed with everything in it afterwards.
#pragma once
#include <set>
#include <string>
#include <string_view>

namespace zelk::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(std::string_view name) const;

private:
    std::string path_;
};

// Whole-file helpers for fixtures; they fail the test on error.
void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);
// Adds `bytes` at the end of the file.
void append_file(const std::string& path, std::string_view bytes);
// `to` made anew, or replaced in place, with the bytes of `from`.
void copy_file_bytes(const std::string& from, const std::string& to);
bool file_exists(const std::string& path);
// The names in a folder, to see what a write left behind.
std::set<std::string> names_in(const std::string& folder);

}  // namespace zelk::test
