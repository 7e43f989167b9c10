/*
 * Puts an errno number into words by searching a fixed table first and asking the C library only
 * for a number the table lacks. The listed reasons therefore read the same whatever library or
 * locale the program runs with. The current errno is not consulted: the caller passes the number
 * it kept.
 */
#include "dos/system_error.h"

#include <cstring>

namespace zelk {

namespace {

struct ErrorText {
    int error;
    const char* text;
};

// The reasons that the file services give back, in the words of the GNU C
// library, which sysops meet in every other tool of their board.
constexpr ErrorText error_texts[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "Read-only file system"},
    {EMLINK, "Too many links"},
    {EPIPE, "Broken pipe"},
    {ERANGE, "Numerical result out of range"},
    {EDEADLK, "Resource deadlock avoided"},
    {ENAMETOOLONG, "File name too long"},
    {ENOLCK, "No locks available"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {ETIMEDOUT, "Connection timed out"},
    {ESTALE, "Stale file handle"},
    {EDQUOT, "Disk quota exceeded"},
    {EOPNOTSUPP, "Operation not supported"},
};

}  // namespace

const char* system_error_text(int error)
{
    // The first match wins, so two names that share one number on some system do no harm: the
    // earlier text is given.
    for (const ErrorText& known : error_texts)
        if (known.error == error)
            return known.text;
    // Table texts last as long as the program, but strerror may overwrite its text on a later
    // call, so use or copy it first.
    return std::strerror(error);
}

}  // namespace zelk
