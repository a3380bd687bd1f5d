/* spawn_measured OUT ERR PROGRAM [ARGUMENT...]: runs PROGRAM as a new process
   in the current directory, standard input /dev/null, standard output to the
   file OUT and standard error to ERR, and prints on one line the wall time
   from just before its start to its end in seconds, its peak memory in KiB
   (ru_maxrss as wait4 gives it for that child) and its exit status (128 +
   the signal when a signal ended it).

   process_bench.py starts every program it measures through this small
   process: a child forked from the benchmark's Python would carry the
   interpreter's memory into its peak until its exec. Exit status 0, or 127
   when PROGRAM cannot be started. */
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { ExitCannotStart = 127, SignalBase = 128 };

static const mode_t OutputMode = 0644;

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: spawn_measured OUT ERR PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int output = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OutputMode);
    int errors = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OutputMode);
    if (input < 0 || output < 0 || errors < 0) {
        perror("spawn_measured: open");
        return ExitCannotStart;
    }
    double start = Now();
    pid_t child = fork();
    if (child < 0) {
        perror("spawn_measured: fork");
        return ExitCannotStart;
    }
    if (child == 0) {
        if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
            dup2(errors, STDERR_FILENO) < 0) {
            _exit(ExitCannotStart);
        }
        execv(argv[3], argv + 3);
        _exit(ExitCannotStart);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        perror("spawn_measured: wait4");
        return ExitCannotStart;
    }
    double seconds = Now() - start;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : SignalBase + WTERMSIG(status);
    printf("%.9f %ld %d\n", seconds, usage.ru_maxrss, code);
    return 0;
}
