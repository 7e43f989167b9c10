#include "run/caller_name.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/dos_file.h"

namespace zelk {

DosPath caller_file_path(const DosPath& gt_dir) { return gt_dir.file("GTUSER.BBS"); }

CallerName read_caller_name(const DosPath& gt_dir)
{
    CallerName out;
    DosPath path = caller_file_path(gt_dir);
    static DosTextFile file;
    if (FileError opened = file.open(path); !opened.ok()) {
        out.failure = FileFailure{"Unable to Open", "cannot open the caller's name", path, opened.error, {}};
        return out;
    }
    out.opened = true;
    out.name = take_caller_name(file);
    // A name cut short by a failed read is another caller, or none.
    if (file.read_error() != 0) {
        out.failure = FileFailure{"Unable to Read", "cannot read the caller's name", path, file.read_error(), {}};
        return out;
    }
    out.taken = true;
    return out;
}

std::string take_caller_name(DosTextFile& file)
{
    // Room for the name and its NUL; a NUL byte read from the file ends the
    // name there, as it would any C string.
    char name[caller_name_limit + 2];
    constexpr std::size_t budget = caller_name_limit;
    int c;
    do
        c = file.get();
    while (c >= 0 && c != ' ');

    std::size_t length = 0;
    // The first name may take all but one place: the blank after it counts too.
    while (length < budget - 1 && (c = file.get()) >= 0 && c != ' ')
        name[length++] = static_cast<char>(c);
    std::size_t blank = length;
    name[length++] = ' ';
    while (length < budget && (c = file.get()) >= 0 && c != ' ')
        name[length++] = static_cast<char>(c);
    name[length] = '\0';

    if (name[blank + 1] == ';')
        name[blank] = '\0';
    return name;
}

}  // namespace zelk
