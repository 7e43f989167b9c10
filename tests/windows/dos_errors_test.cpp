// The reasons of failed file operations on Windows, in the words the Linux
// build's lines use: a disk that is full, a file that cannot be read, a
// right that is missing say the same there.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/system_error.h"
#include "dos/windows/win32_error.h"

namespace zelk {
namespace {

TEST(WindowsErrors, EachFailureIsToldInTheLinuxBuildsWords)
{
    const struct {
        DWORD win32;
        int error;
        const char* words;
    } cases[] = {
        {ERROR_DISK_FULL, ENOSPC, "No space left on device"},
        {ERROR_HANDLE_DISK_FULL, ENOSPC, "No space left on device"},
        {ERROR_CRC, EIO, "Input/output error"},
        {ERROR_WRITE_FAULT, EIO, "Input/output error"},
        {ERROR_NETNAME_DELETED, EIO, "Input/output error"},
        {ERROR_ACCESS_DENIED, EACCES, "Permission denied"},
        {ERROR_PRIVILEGE_NOT_HELD, EPERM, "Operation not permitted"},
        {ERROR_FILE_NOT_FOUND, ENOENT, "No such file or directory"},
        {ERROR_SHARING_VIOLATION, EBUSY, "Device or resource busy"},
        {ERROR_WRITE_PROTECT, EROFS, "Read-only file system"},
        {ERROR_FILE_TOO_LARGE, EFBIG, "File too large"},
        {ERROR_TOO_MANY_OPEN_FILES, EMFILE, "Too many open files"},
        {0x12345678, EIO, "Input/output error"},  // one of no nearer meaning
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.win32);
        EXPECT_EQ(host::errno_from_win32(c.win32), c.error);
        EXPECT_EQ(std::string(system_error_text(c.error)), c.words);
    }
    EXPECT_EQ(host::errno_from_win32(ERROR_SUCCESS), 0);
}

}  // namespace
}  // namespace zelk
