/* floor: the least one daily run must do, as one process.
 *
 *   floor INPUT... [--record LOG SIZE] -- OUTPUT SIZE [OUTPUT SIZE]...
 *
 * Reads each input once to its end in 128 KiB blocks (as cat does); with
 * --record, writes the last SIZE bytes of LOG again in place and flushes
 * them to the disk (fdatasync), as a counted call writes and flushes the
 * caller's record in ZELK.DAT, its one flush; then writes each output as ZELK
 * replaces today's bulletins: a temporary file beside it, SIZE bytes,
 * close, rename over the old name. (Today's bulletins are not flushed to the
 * disk before the rename: the next call writes them again from the log.
 * Yesterday's, written once a day, are.) */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char block[128 * 1024];

static int read_all(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    while (read(fd, block, sizeof block) > 0) {
    }
    close(fd);
    return 0;
}

static int replace(const char* path, long size)
{
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.floor-tmp", path);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    memset(block, 'x', sizeof block);
    while (size > 0) {
        size_t n = size < (long)sizeof block ? (size_t)size : sizeof block;
        if (write(fd, block, n) != (ssize_t)n)
            return -1;
        size -= (long)n;
    }
    if (close(fd) != 0)
        return -1;
    return rename(temporary, path);
}

/* The record's bytes as they are, written back where they are and flushed. */
static int rewrite_record(const char* path, long size)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    off_t end = lseek(fd, 0, SEEK_END);
    char record[512];
    int ok = size > 0 && size <= (long)sizeof record && end >= size &&
             pread(fd, record, (size_t)size, end - size) == size && pwrite(fd, record, (size_t)size, end - size) == size &&
             fdatasync(fd) == 0;
    return close(fd) == 0 && ok ? 0 : -1;
}

int main(int argc, char** argv)
{
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--record") == 0 && i + 2 < argc) {
            if (rewrite_record(argv[i + 1], atol(argv[i + 2])) != 0) {
                fprintf(stderr, "floor: cannot write the record of %s\n", argv[i + 1]);
                return 1;
            }
            i += 2;
            continue;
        }
        if (read_all(argv[i]) != 0) {
            fprintf(stderr, "floor: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    for (++i; i + 1 < argc; i += 2)
        if (replace(argv[i], atol(argv[i + 1])) != 0) {
            fprintf(stderr, "floor: cannot write %s\n", argv[i]);
            return 1;
        }
    return 0;
}
