/* A preloaded library that makes chosen file operations of the program fail,
 * so that a test can see what a run does when the disk, the network folder
 * or the permissions let it down at any one step.
 *
 * Loaded with LD_PRELOAD into the program only (tests/support/fault_shim.h
 * sets the environment). It reads:
 *
 *   ZELK_FAULT         what fails: a comma-separated list of KIND:N:ERROR,
 *                      KIND:N-:ERROR (the N-th call and every later one) or
 *                      KIND:*:ERROR (every call), each optionally followed by
 *                      :done, for an operation that takes place but reports
 *                      the error all the same (a network folder's lost
 *                      reply). ERROR is a name (EIO, ENOSPC, ...) or a number;
 *                      for a read it may also be SHORT: the read takes place
 *                      for half the bytes asked (at least one), as a network
 *                      folder may answer, and says nothing failed.
 *                      KIND@NAME counts only the calls on a file of that last
 *                      name (for a rename, the file that is moved), N among
 *                      them.
 *   ZELK_FAULT_ROOT    only operations on paths under this folder, or on
 *                      descriptors of files there, are counted and may fail;
 *                      without it every operation but those on descriptors
 *                      0-2 is.
 *   ZELK_FAULT_REPORT  a file that gets a line "injected KIND N ERROR PATH"
 *                      at once for each failure made, and at the exit a line
 *                      "count KIND N" for every kind that was called.
 *                      Lines are appended, so that several processes add up.
 *   ZELK_FAULT_TRACE   a file that gets "KIND N PATH" for every counted call.
 *
 * KIND is one of: open (open, openat and their variants, and openat2 made
 * through syscall(2), which the program uses to open a folder in one step), read (read,
 * pread), write (write, pwrite), rename (rename, renameat, renameat2),
 * unlink (unlink, unlinkat), link (link, linkat), fsync, fdatasync,
 * ftruncate, close, fchmod, fchown, futimens, sync_file_range, lock (fcntl
 * setting a record lock: F_SETLK, F_SETLKW and their open-file forms;
 * every other fcntl passes untouched). The names of
 * the variants (openat, pwrite, renameat, unlinkat, pread) are accepted as
 * their kind.
 *
 * The real operations are made as system calls, so the shim needs no
 * allocation and no symbol of the next library (and does not meet the
 * sanitizers' interceptors, which need ASAN_OPTIONS=verify_asan_link_order=0
 * to let another library load first). A failed close still closes the
 * descriptor, as close(2) does on Linux. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum kind {
    k_open,
    k_read,
    k_write,
    k_rename,
    k_unlink,
    k_link,
    k_fsync,
    k_fdatasync,
    k_ftruncate,
    k_close,
    k_fchmod,
    k_fchown,
    k_futimens,
    k_sync_file_range,
    k_lock,
    kind_count
};

static const char* const kind_names[kind_count] = {
    "open",      "read",  "write",  "rename", "unlink",   "link",     "fsync",
    "fdatasync", "ftruncate", "close", "fchmod", "fchown", "futimens", "sync_file_range", "lock",
};

static const struct {
    const char* name;
    enum kind kind;
} aliases[] = {
    {"openat", k_open}, {"pread", k_read}, {"pwrite", k_write}, {"renameat", k_rename},
    {"renameat2", k_rename}, {"unlinkat", k_unlink}, {"linkat", k_link},
};

static const struct {
    const char* name;
    int value;
} errors[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EPERM", EPERM},   {"EACCES", EACCES}, {"EDQUOT", EDQUOT},
    {"EROFS", EROFS},   {"ENOENT", ENOENT}, {"EEXIST", EEXIST}, {"EFBIG", EFBIG},   {"EINTR", EINTR},
    {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}, {"EBADF", EBADF},   {"EINVAL", EINVAL}, {"EXDEV", EXDEV},
    {"EBUSY", EBUSY},   {"ETXTBSY", ETXTBSY}, {"ELOOP", ELOOP}, {"EISDIR", EISDIR}, {"ENOTDIR", ENOTDIR},
    {"EMFILE", EMFILE}, {"ENAMETOOLONG", ENAMETOOLONG}, {"ESTALE", ESTALE}, {"ENOLCK", ENOLCK},
};

/* Not an error of the system's: a read cut to half its size. */
#define short_read (-1)

#define max_rules 16

struct rule {
    enum kind kind;
    char name[64];           /* only calls on a file of this last name; "" for all */
    unsigned long seen;      /* such calls so far */
    unsigned long from, to;  /* calls from..to (1-based) fail */
    int error;
    int done;                /* the operation takes place all the same */
};

static struct rule rules[max_rules];
/* The last name a rename gives its file, while it is counted: a rule on a
 * name matches either end of a rename. */
static const char* rename_target;

static int rule_count;
static unsigned long counts[kind_count];
static char root[PATH_MAX];
static size_t root_length;
static int report_fd = -1;
static int trace_fd = -1;

static long sys_write(int fd, const void* buffer, size_t size) { return syscall(SYS_write, fd, buffer, size); }

static void put_all(int fd, const char* text)
{
    size_t size = strlen(text);
    while (size > 0) {
        long n = sys_write(fd, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= (size_t)n;
    }
}

static const char* error_name(int value)
{
    if (value == short_read)
        return "SHORT";
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i)
        if (errors[i].value == value)
            return errors[i].name;
    return "E?";
}

static void append_number(char* out, size_t room, unsigned long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    size_t used = strlen(out);
    while (n > 0 && used + 1 < room)
        out[used++] = digits[--n];
    out[used] = '\0';
}

static void append_text(char* out, size_t room, const char* text)
{
    size_t used = strlen(out);
    while (*text && used + 1 < room)
        out[used++] = *text++;
    out[used] = '\0';
}

static int open_log(const char* variable)
{
    const char* path = getenv(variable);
    if (!path || !*path)
        return -1;
    return (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

static int kind_named(const char* name, size_t length, enum kind* out)
{
    for (int i = 0; i < kind_count; ++i)
        if (strlen(kind_names[i]) == length && strncmp(kind_names[i], name, length) == 0) {
            *out = (enum kind)i;
            return 1;
        }
    for (size_t i = 0; i < sizeof aliases / sizeof aliases[0]; ++i)
        if (strlen(aliases[i].name) == length && strncmp(aliases[i].name, name, length) == 0) {
            *out = aliases[i].kind;
            return 1;
        }
    return 0;
}

static int error_named(const char* name, size_t length)
{
    if (length == 5 && strncmp(name, "SHORT", 5) == 0)
        return short_read;
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i)
        if (strlen(errors[i].name) == length && strncmp(errors[i].name, name, length) == 0)
            return errors[i].value;
    if (length > 0 && name[0] >= '0' && name[0] <= '9')
        return atoi(name);
    return 0;
}

static void complain(const char* what, const char* rule_text, size_t length)
{
    char text[256] = "fault shim: ";
    append_text(text, sizeof text, what);
    append_text(text, sizeof text, ": ");
    size_t used = strlen(text);
    for (size_t i = 0; i < length && used + 2 < sizeof text; ++i)
        text[used++] = rule_text[i];
    text[used++] = '\n';
    text[used] = '\0';
    put_all(2, text);
}

/* One KIND:N:ERROR[:done]. */
static void parse_rule(const char* rule_text, size_t length)
{
    const char* fields[4];
    size_t sizes[4];
    int count = 0;
    const char* start = rule_text;
    for (const char* p = rule_text;; ++p) {
        if (p == rule_text + length || *p == ':') {
            if (count == 4) {
                complain("too many fields", rule_text, length);
                return;
            }
            fields[count] = start;
            sizes[count] = (size_t)(p - start);
            ++count;
            start = p + 1;
            if (p == rule_text + length)
                break;
        }
    }
    struct rule r;
    memset(&r, 0, sizeof r);
    size_t kind_size = sizes[0];
    const char* at = memchr(fields[0], '@', sizes[0]);
    if (at) {
        kind_size = (size_t)(at - fields[0]);
        size_t name_size = sizes[0] - kind_size - 1;
        if (name_size == 0 || name_size >= sizeof r.name) {
            complain("not KIND@NAME", rule_text, length);
            return;
        }
        memcpy(r.name, at + 1, name_size);
    }
    if (count < 3 || !kind_named(fields[0], kind_size, &r.kind)) {
        complain("not KIND:N:ERROR", rule_text, length);
        return;
    }
    if (sizes[1] == 1 && fields[1][0] == '*') {
        r.from = 1;
        r.to = (unsigned long)-1;
    } else {
        char* end;
        r.from = strtoul(fields[1], &end, 10);
        r.to = end < fields[1] + sizes[1] && *end == '-' ? (unsigned long)-1 : r.from;
        if (r.from == 0) {
            complain("calls are counted from 1", rule_text, length);
            return;
        }
    }
    r.error = error_named(fields[2], sizes[2]);
    if (r.error == 0) {
        complain("unknown error", rule_text, length);
        return;
    }
    r.done = count == 4 && sizes[3] == 4 && strncmp(fields[3], "done", 4) == 0;
    if (rule_count < max_rules)
        rules[rule_count++] = r;
}

__attribute__((constructor)) static void fault_shim_start(void)
{
    const char* rule_text = getenv("ZELK_FAULT");
    if (rule_text) {
        const char* start = rule_text;
        for (const char* p = rule_text;; ++p) {
            if (*p == ',' || *p == '\0') {
                if (p > start)
                    parse_rule(start, (size_t)(p - start));
                start = p + 1;
                if (*p == '\0')
                    break;
            }
        }
    }
    const char* under = getenv("ZELK_FAULT_ROOT");
    if (under && *under && strlen(under) < sizeof root) {
        strcpy(root, under);
        root_length = strlen(root);
        while (root_length > 1 && root[root_length - 1] == '/')
            root[--root_length] = '\0';
    }
    report_fd = open_log("ZELK_FAULT_REPORT");
    trace_fd = open_log("ZELK_FAULT_TRACE");
}

__attribute__((destructor)) static void fault_shim_end(void)
{
    if (report_fd < 0)
        return;
    for (int i = 0; i < kind_count; ++i) {
        if (counts[i] == 0)
            continue;
        char line[96] = "count ";
        append_text(line, sizeof line, kind_names[i]);
        append_text(line, sizeof line, " ");
        append_number(line, sizeof line, counts[i]);
        append_text(line, sizeof line, "\n");
        put_all(report_fd, line);
    }
}

static int under_root(const char* path)
{
    if (root_length == 0)
        return 1;
    return strncmp(path, root, root_length) == 0 && (path[root_length] == '\0' || path[root_length] == '/');
}

/* The path of an open descriptor, as /proc tells it. */
static int path_of_fd(int fd, char* out, size_t room)
{
    char link[64] = "/proc/self/fd/";
    append_number(link, sizeof link, (unsigned long)fd);
    long n = syscall(SYS_readlinkat, AT_FDCWD, link, out, room - 1);
    if (n < 0)
        return 0;
    out[n] = '\0';
    return 1;
}

/* `name` relative to `dir` (AT_FDCWD: the working folder). */
static int path_at(int dir, const char* name, char* out, size_t room)
{
    if (!name)
        return 0;
    if (name[0] == '/') {
        out[0] = '\0';
        append_text(out, room, name);
        return 1;
    }
    if (dir == AT_FDCWD) {
        if (syscall(SYS_getcwd, out, room) < 0)
            return 0;
    } else if (!path_of_fd(dir, out, room)) {
        return 0;
    }
    if (name[0] != '\0') {
        if (strcmp(out, "/") != 0)
            append_text(out, room, "/");
        append_text(out, room, name);
    }
    return 1;
}

/* Counts a call on `path` (NULL: not the board's, not counted) and says
 * whether it is to fail: 0 to go ahead, else the rule that applies. */
static const struct rule* counted(enum kind kind, const char* path)
{
    if (!path || !under_root(path))
        return NULL;
    unsigned long n = ++counts[kind];
    if (trace_fd >= 0) {
        char line[PATH_MAX + 64] = "";
        append_text(line, sizeof line, kind_names[kind]);
        append_text(line, sizeof line, " ");
        append_number(line, sizeof line, n);
        append_text(line, sizeof line, " ");
        append_text(line, sizeof line, path);
        append_text(line, sizeof line, "\n");
        put_all(trace_fd, line);
    }
    const char* last = strrchr(path, '/');
    last = last ? last + 1 : path;
    const char* other = kind == k_rename ? rename_target : NULL;
    for (int i = 0; i < rule_count; ++i) {
        struct rule* r = &rules[i];
        if (r->kind != kind)
            continue;
        unsigned long nth = n;
        if (r->name[0]) {
            if (strcmp(r->name, last) != 0 && (!other || strcmp(r->name, other) != 0))
                continue;
            nth = ++r->seen;
        }
        if (nth < r->from || nth > r->to)
            continue;
        if (report_fd >= 0) {
            char line[PATH_MAX + 96] = "injected ";
            append_text(line, sizeof line, kind_names[kind]);
            append_text(line, sizeof line, " ");
            append_number(line, sizeof line, n);
            append_text(line, sizeof line, " ");
            append_text(line, sizeof line, error_name(r->error));
            append_text(line, sizeof line, " ");
            append_text(line, sizeof line, path);
            append_text(line, sizeof line, "\n");
            put_all(report_fd, line);
        }
        return r;
    }
    return NULL;
}

static const struct rule* counted_fd(enum kind kind, int fd)
{
    if (fd <= 2)
        return NULL;
    char path[PATH_MAX];
    return counted(kind, path_of_fd(fd, path, sizeof path) ? path : NULL);
}

static const struct rule* counted_at(enum kind kind, int dir, const char* name)
{
    char path[PATH_MAX];
    return counted(kind, path_at(dir, name, path, sizeof path) ? path : NULL);
}

/* The result of a call that met `r`: the operation made or not, and the
 * error reported either way. */
#define FAIL_OR_RUN(type, r, call)        \
    do {                                  \
        if (r) {                          \
            if ((r)->done)                \
                (void)(call);             \
            errno = (r)->error;           \
            return -1;                    \
        }                                 \
        return (type)(call);              \
    } while (0)

/* Descriptors opened on the board count by the path they were opened with;
 * a failed open made as done leaves no descriptor behind. */
static int do_openat(int dir, const char* path, int flags, mode_t mode)
{
    const struct rule* r = counted_at(k_open, dir, path);
    if (r) {
        if (r->done) {
            long fd = syscall(SYS_openat, dir, path, flags, mode);
            if (fd >= 0)
                syscall(SYS_close, (int)fd);
        }
        errno = r->error;
        return -1;
    }
    return (int)syscall(SYS_openat, dir, path, flags, mode);
}

static mode_t mode_argument(int flags, va_list args)
{
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        return (mode_t)va_arg(args, int);
    return 0;
}

EXPORT int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_openat(AT_FDCWD, path, flags, mode);
}

EXPORT int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_openat(AT_FDCWD, path, flags, mode);
}

EXPORT int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_openat(dir, path, flags, mode);
}

EXPORT int openat64(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_openat(dir, path, flags, mode);
}

/* openat2 has no wrapper in the C library: the program makes it through
 * syscall(2), which is taken over here for it alone. Every other number,
 * the shim's own calls among them, goes to the kernel as it came. */
#if defined(__x86_64__) || defined(__aarch64__)
static long kernel_call(long number, long a1, long a2, long a3, long a4, long a5, long a6)
{
    long result;
#if defined(__x86_64__)
    register long r10 __asm__("r10") = a4;
    register long r8 __asm__("r8") = a5;
    register long r9 __asm__("r9") = a6;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a1), "S"(a2), "d"(a3), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
#else
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a1;
    register long x1 __asm__("x1") = a2;
    register long x2 __asm__("x2") = a3;
    register long x3 __asm__("x3") = a4;
    register long x4 __asm__("x4") = a5;
    register long x5 __asm__("x5") = a6;
    __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5) : "memory", "cc");
    result = x0;
#endif
    if (result < 0 && result > -4096) {
        errno = (int)-result;
        return -1;
    }
    return result;
}

EXPORT long syscall(long number, ...)
{
    va_list args;
    va_start(args, number);
    long a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(args, long);
    va_end(args);
#ifdef SYS_openat2
    if (number == SYS_openat2) {
        const struct rule* r = counted_at(k_open, (int)a[0], (const char*)a[1]);
        if (r) {
            if (r->done) {
                long fd = kernel_call(number, a[0], a[1], a[2], a[3], 0, 0);
                if (fd >= 0)
                    kernel_call(SYS_close, fd, 0, 0, 0, 0, 0);
            }
            errno = r->error;
            return -1;
        }
    }
#endif
    return kernel_call(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
#endif

/* The checked forms a fortified build calls. */
EXPORT int __open_2(const char* path, int flags) { return do_openat(AT_FDCWD, path, flags, 0); }
EXPORT int __open64_2(const char* path, int flags) { return do_openat(AT_FDCWD, path, flags, 0); }
EXPORT int __openat_2(int dir, const char* path, int flags) { return do_openat(dir, path, flags, 0); }
EXPORT int __openat64_2(int dir, const char* path, int flags) { return do_openat(dir, path, flags, 0); }

static size_t cut_short(const struct rule* r, size_t size) { return r && size > 1 ? size / 2 : size; }

EXPORT ssize_t read(int fd, void* buffer, size_t size)
{
    const struct rule* r = counted_fd(k_read, fd);
    if (r && r->error == short_read)
        return (ssize_t)syscall(SYS_read, fd, buffer, cut_short(r, size));
    FAIL_OR_RUN(ssize_t, r, syscall(SYS_read, fd, buffer, size));
}

EXPORT ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room)
{
    (void)room;
    return read(fd, buffer, size);
}

EXPORT ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    const struct rule* r = counted_fd(k_read, fd);
    if (r && r->error == short_read)
        return (ssize_t)syscall(SYS_pread64, fd, buffer, cut_short(r, size), offset);
    FAIL_OR_RUN(ssize_t, r, syscall(SYS_pread64, fd, buffer, size, offset));
}

EXPORT ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) { return pread(fd, buffer, size, offset); }

EXPORT ssize_t __pread_chk(int fd, void* buffer, size_t size, off_t offset, size_t room)
{
    (void)room;
    return pread(fd, buffer, size, offset);
}

EXPORT ssize_t __pread64_chk(int fd, void* buffer, size_t size, off_t offset, size_t room)
{
    (void)room;
    return pread(fd, buffer, size, offset);
}

EXPORT ssize_t write(int fd, const void* buffer, size_t size)
{
    const struct rule* r = counted_fd(k_write, fd);
    FAIL_OR_RUN(ssize_t, r, syscall(SYS_write, fd, buffer, size));
}

EXPORT ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    const struct rule* r = counted_fd(k_write, fd);
    FAIL_OR_RUN(ssize_t, r, syscall(SYS_pwrite64, fd, buffer, size, offset));
}

EXPORT ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset)
{
    return pwrite(fd, buffer, size, offset);
}

static int do_renameat(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    /* Counted by the name that goes: the one whose file is moved. */
    char path[PATH_MAX];
    int known = path_at(from_dir, from, path, sizeof path);
    if (!known || !under_root(path))
        known = path_at(to_dir, to, path, sizeof path) && under_root(path);
    const char* to_last = strrchr(to, '/');
    rename_target = to_last ? to_last + 1 : to;
    const struct rule* r = counted(k_rename, known ? path : NULL);
    rename_target = NULL;
    FAIL_OR_RUN(int, r, syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

EXPORT int rename(const char* from, const char* to) { return do_renameat(AT_FDCWD, from, AT_FDCWD, to, 0); }

EXPORT int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    return do_renameat(from_dir, from, to_dir, to, 0);
}

EXPORT int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    return do_renameat(from_dir, from, to_dir, to, flags);
}

EXPORT int unlink(const char* path)
{
    const struct rule* r = counted_at(k_unlink, AT_FDCWD, path);
    FAIL_OR_RUN(int, r, syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

EXPORT int unlinkat(int dir, const char* path, int flags)
{
    const struct rule* r = counted_at(k_unlink, dir, path);
    FAIL_OR_RUN(int, r, syscall(SYS_unlinkat, dir, path, flags));
}

EXPORT int link(const char* from, const char* to)
{
    const struct rule* r = counted_at(k_link, AT_FDCWD, to);
    FAIL_OR_RUN(int, r, syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

EXPORT int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags)
{
    const struct rule* r = counted_at(k_link, to_dir, to);
    FAIL_OR_RUN(int, r, syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}

EXPORT int fsync(int fd)
{
    const struct rule* r = counted_fd(k_fsync, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_fsync, fd));
}

EXPORT int fdatasync(int fd)
{
    const struct rule* r = counted_fd(k_fdatasync, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_fdatasync, fd));
}

EXPORT int ftruncate(int fd, off_t length)
{
    const struct rule* r = counted_fd(k_ftruncate, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_ftruncate, fd, length));
}

EXPORT int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

static int is_lock_command(int cmd)
{
    return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

static int fcntl_with(int fd, int cmd, unsigned long arg)
{
    const struct rule* r = is_lock_command(cmd) ? counted_fd(k_lock, fd) : NULL;
    FAIL_OR_RUN(int, r, syscall(SYS_fcntl, fd, cmd, arg));
}

/* Every fcntl argument is a word: an int, a pointer to a struct flock. */
EXPORT int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    unsigned long arg = va_arg(args, unsigned long);
    va_end(args);
    return fcntl_with(fd, cmd, arg);
}

EXPORT int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    unsigned long arg = va_arg(args, unsigned long);
    va_end(args);
    return fcntl_with(fd, cmd, arg);
}

EXPORT int close(int fd)
{
    const struct rule* r = counted_fd(k_close, fd);
    long result = syscall(SYS_close, fd);
    if (r) {
        errno = r->error;
        return -1;
    }
    return (int)result;
}

EXPORT int fchmod(int fd, mode_t mode)
{
    const struct rule* r = counted_fd(k_fchmod, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_fchmod, fd, mode));
}

EXPORT int fchown(int fd, uid_t owner, gid_t group)
{
    const struct rule* r = counted_fd(k_fchown, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_fchown, fd, owner, group));
}

EXPORT int futimens(int fd, const struct timespec times[2])
{
    const struct rule* r = counted_fd(k_futimens, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_utimensat, fd, NULL, times, 0));
}

EXPORT int sync_file_range(int fd, off_t offset, off_t size, unsigned int flags)
{
    const struct rule* r = counted_fd(k_sync_file_range, fd);
    FAIL_OR_RUN(int, r, syscall(SYS_sync_file_range, fd, offset, size, flags));
}
