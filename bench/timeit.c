/* timeit: runs one command and prints its wall time in microseconds, its
 * peak resident memory in KiB and its exit status:  "<us> <kib> <status>".
 * The benchmark's one stopwatch, so that ZELK, the floor and the trivial
 * program are all timed the same way, from the spawn to the reaped exit. */
#define _GNU_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: timeit COMMAND [ARG...]\n");
        return 2;
    }
    long long start = now_us();
    pid_t pid;
    int error = posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ);
    if (error != 0) {
        fprintf(stderr, "timeit: cannot start %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("timeit: wait4");
        return 2;
    }
    long long elapsed = now_us() - start;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%lld %ld %d\n", elapsed, usage.ru_maxrss, code);
    return 0;
}
