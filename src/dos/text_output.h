// A DOS text file written whole: every line feed goes out as CR LF, and the
// new contents replace the old ones only once they are completely on disk.
//
// The bytes go to a temporary file beside the target, which is renamed over
// it by commit(). Someone reading the file on another node therefore sees
// either the old or the new contents, never half of them, and a write that
// fails midway (a full disk) leaves the old file as it was. A directory that
// does not let us create the temporary file gets the target opened in place,
// truncated, as a DOS program would have done.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

class DosTextOutput {
public:
    DosTextOutput() = default;
    DosTextOutput(const DosTextOutput&) = delete;
    DosTextOutput& operator=(const DosTextOutput&) = delete;
    ~DosTextOutput();  // a file never committed is abandoned

    // False when the file cannot be written at all; nothing is reported.
    bool open(std::string_view dos_path);
    bool is_open() const { return fd_ >= 0; }

    void write(std::string_view text);
    void put(char c);
    void repeat(char c, int count);

    // Puts the contents in place; false when they could not be, in which
    // case the old file is left untouched (unless it was written in place).
    bool commit();
    // Throws the new contents away.
    void abandon();

private:
    void flush();
    void reset();

    int fd_ = -1;
    bool failed_ = false;
    bool in_place_ = false;
    std::string target_;     // the file that receives the contents
    std::string temporary_;  // empty when writing in place
    std::size_t used_ = 0;
    char buffer_[16384];
};

}  // namespace zelk
