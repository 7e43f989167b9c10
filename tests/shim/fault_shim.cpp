// Preloaded into the built program by tests (LD_PRELOAD) to make one kind of
// file operation fail on one file, as a sick disk, a sticky folder or a
// network folder's lost reply would:
//
//   ZELK_FAULT=<operation>:<file name>:<errno name>[:after]
//
// <operation> is rename (the source's or the target's name), unlink, or write (any write,
// truncate or flush of an open file of that name); with "after" the
// operation is done and its failure reported all the same.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    // Set at the first look at ZELK_FAULT whether or not it held a fault; active tells whether it
    // did.
    bool read = false;
    bool active = false;
    char operation[16] = {};
    char name[256] = {};
    int error = 0;
    bool after = false;
};

int error_named(const char* name)
{
    static const struct {
        const char* name;
        int value;
    } errors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EPERM", EPERM}, {"ENOENT", ENOENT},
                  {"EEXIST", EEXIST}, {"EDQUOT", EDQUOT}, {"EROFS", EROFS}, {"EACCES", EACCES},
                  {"EFBIG", EFBIG}};
    for (const auto& e : errors)
        if (std::strcmp(e.name, name) == 0)
            return e.value;
    // An unknown errno name still makes the operation fail, as EIO.
    return EIO;
}

// Parses ZELK_FAULT once per process and hands out the same Fault ever after, so a later change to
// the variable has no effect. For example, rename:GTUSER.BBS:EIO:after gives operation rename,
// name GTUSER.BBS, error EIO and after true.
const Fault& fault()
{
    static Fault f;
    if (f.read)
        return f;
    f.read = true;
    const char* text = std::getenv("ZELK_FAULT");
    if (!text)
        return f;
    // The split writes zeros over the colons, so it works on a copy and leaves the environment as
    // it was.
    char copy[400];
    std::snprintf(copy, sizeof copy, "%s", text);
    char* parts[4] = {};
    int n = 0;
    for (char* p = copy; n < 4 && p; ++n) {
        parts[n] = p;
        p = std::strchr(p, ':');
        if (p)
            *p++ = '\0';
    }
    // The first three parts are required; with fewer the fault stays inactive and every call goes
    // through.
    if (n < 3)
        return f;
    std::snprintf(f.operation, sizeof f.operation, "%s", parts[0]);
    std::snprintf(f.name, sizeof f.name, "%s", parts[1]);
    f.error = error_named(parts[2]);
    f.after = n == 4 && std::strcmp(parts[3], "after") == 0;
    f.active = true;
    return f;
}

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Only the last component is compared, so a file of that name in any folder is hit. The order of
// the tests keeps a null path away from base_name.
bool hits(const char* operation, const char* path)
{
    const Fault& f = fault();
    return f.active && path && std::strcmp(f.operation, operation) == 0 && std::strcmp(base_name(path), f.name) == 0;
}

// A descriptor carries no name, so its link under /proc/self/fd is read for the file's present
// path. A file renamed since it was opened is therefore matched by its new name.
bool hits_fd(int fd)
{
    const Fault& f = fault();
    if (!f.active || std::strcmp(f.operation, "write") != 0)
        return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    // readlink adds no closing zero; the byte held back from its size leaves room for one.
    path[n] = '\0';
    return std::strcmp(base_name(path), f.name) == 0;
}

// RTLD_NEXT finds the definition that comes after this library in the search order, normally the C
// library's. Calling the function by its own name would enter the wrapper again without end.
template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The result of a hit: the failure, after the real call when asked to.
template <typename Call>
auto fail_or_do(Call real) -> decltype(real())
{
    if (fault().after)
        real();
    // Set last, because the real call may change errno itself. Its result is dropped, so the
    // caller sees -1 even when the work was done.
    errno = fault().error;
    return -1;
}

}  // namespace

extern "C" {

// Both names are tried, so replacing a file by way of a temporary one can be hit by the target's
// name. The real function is looked up on the first call and kept.
int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (hits("rename", from) || hits("rename", to))
        return fail_or_do([&] { return real(from, to); });
    return real(from, to);
}

// The folder descriptors play no part in the match, only in the real call.
int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    if (hits("rename", from) || hits("rename", to))
        return fail_or_do([&] { return real(from_dir, from, to_dir, to); });
    return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (hits("rename", from) || hits("rename", to))
        return fail_or_do([&] { return real(from_dir, from, to_dir, to, flags); });
    return real(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path)
{
    static auto real = next<int (*)(const char*)>("unlink");
    if (hits("unlink", path))
        return fail_or_do([&] { return real(path); });
    return real(path);
}

// Removing a folder with AT_REMOVEDIR comes through here too and answers to the word unlink.
int unlinkat(int dir, const char* path, int flags)
{
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    if (hits("unlink", path))
        return fail_or_do([&] { return real(dir, path, flags); });
    return real(dir, path, flags);
}

// The C library's own remove need not pass through the unlink wrapper above, so it is caught
// separately.
int remove(const char* path)
{
    static auto real = next<int (*)(const char*)>("remove");
    if (hits("unlink", path))
        return fail_or_do([&] { return real(path); });
    return real(path);
}

// A hit without after writes no byte at all; it does not imitate a short count.
ssize_t write(int fd, const void* data, size_t size)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd, data, size); });
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd, data, size, at); });
    return real(fd, data, size, at);
}

// Code built for 64-bit file offsets may ask for this name instead of pwrite, so both are wrapped.
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd, data, size, at); });
    return real(fd, data, size, at);
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd, parts, count); });
    return real(fd, parts, count);
}

int ftruncate(int fd, off_t size)
{
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd, size); });
    return real(fd, size);
}

int fdatasync(int fd)
{
    static auto real = next<int (*)(int)>("fdatasync");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd); });
    return real(fd);
}

// Here after means that the data was flushed and the caller is told otherwise.
int fsync(int fd)
{
    static auto real = next<int (*)(int)>("fsync");
    if (hits_fd(fd))
        return fail_or_do([&] { return real(fd); });
    return real(fd);
}

}  // extern "C"
