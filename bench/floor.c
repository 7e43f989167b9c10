/* floor: the least one daily run must do, as one process.
 *
 *   floor INPUT... -- OUTPUT SIZE [OUTPUT SIZE]...
 *
 * Reads each input once to its end in 128 KiB blocks (as cat does), then
 * writes each output as ZELK replaces today's bulletins: a temporary file
 * beside it, SIZE bytes, close, rename over the old name. (Today's bulletins
 * are not flushed to the disk before the rename: the next call writes them
 * again from the log. Yesterday's, written once a day, are.) */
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

int main(int argc, char** argv)
{
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i)
        if (read_all(argv[i]) != 0) {
            fprintf(stderr, "floor: cannot read %s\n", argv[i]);
            return 1;
        }
    for (++i; i + 1 < argc; i += 2)
        if (replace(argv[i], atol(argv[i + 1])) != 0) {
            fprintf(stderr, "floor: cannot write %s\n", argv[i]);
            return 1;
        }
    return 0;
}
