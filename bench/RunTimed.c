/*
 * RunTimed.c - runs one command and reports what it cost, for bench/run.
 *
 *     orvimgpdf_runtimed RESULT_FILE COMMAND [ARG...]
 *
 * Appends one line to RESULT_FILE:
 *
 *     wall_s T user_s T sys_s T maxrss_kb K status S
 *
 * The wall time is taken with the monotonic clock around spawn and wait;
 * CPU time and peak resident size come from wait4(), in microseconds and
 * kilobytes, which is finer than the hundredths of a second that time(1)
 * prints: the shorter runs of the benchmark take a few milliseconds.  The
 * command inherits standard input and output, so the caller's redirections
 * apply to it.  The exit status is the command's.
 */
#define _GNU_SOURCE

#include <spawn.h>
#include <stdio.h>
#include <string.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

static double GetSeconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static double GetTimevalSeconds(const struct timeval *pTime)
{
    return (double)pTime->tv_sec + (double)pTime->tv_usec * 1e-6;
}

int main(int argc, char **argv)
{
    pid_t pid;
    int nStatus = 0, nError, nExit;
    struct rusage usage;
    double tStart, tEnd;
    FILE *pResult;

    if (argc < 3) {
        fprintf(stderr, "usage: orvimgpdf_runtimed RESULT_FILE COMMAND [ARG...]\n");
        return 2;
    }

    /* posix_spawnp shares the caller's memory until the exec, so the
     * child's peak size starts from this small program's, not a copy. */
    tStart = GetSeconds();
    nError = posix_spawnp(&pid, argv[2], NULL, NULL, argv + 2, environ);
    if (nError != 0) {
        fprintf(stderr, "orvimgpdf_runtimed: %s: %s\n", argv[2], strerror(nError));
        return 127;
    }
    if (wait4(pid, &nStatus, 0, &usage) != pid) {
        perror("orvimgpdf_runtimed: wait4");
        return 127;
    }
    tEnd = GetSeconds();

    nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    pResult = fopen(argv[1], "a");
    if (pResult == NULL) {
        perror(argv[1]);
        return 127;
    }
    fprintf(pResult, "wall_s %.6f user_s %.6f sys_s %.6f maxrss_kb %ld status %d\n", tEnd - tStart,
            GetTimevalSeconds(&usage.ru_utime), GetTimevalSeconds(&usage.ru_stime), usage.ru_maxrss,
            nExit);
    fclose(pResult);
    return nExit;
}
