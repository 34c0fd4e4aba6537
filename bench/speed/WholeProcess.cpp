// Runs a command once and prints the kernel's accounting of it as a whole process: its user
// and system CPU, the wall time from start to reaping, its peak resident memory and how it
// ended. The command is started from this small program rather than from the script that
// drives the comparison because a child's peak memory can never read below the memory of the
// process that started it (the child begins as a copy of it, or shares it until exec), and an
// interpreter's is several MiB.
//
//   whole_process COMMAND [ARG ...]
//   -> "user_us sys_us wall_us peak_kib exit_status" on standard output
//
// The command's standard input and output are /dev/null; its standard error is this program's.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>

extern char** environ;

namespace {

long long Microseconds(const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

long long Microseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: whole_process COMMAND [ARG ...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[1], &actions, nullptr, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "whole_process: cannot start %s\n", argv[1]);
        return 2;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("whole_process: wait4");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %lld %lld %ld %d\n", Microseconds(usage.ru_utime),
                Microseconds(usage.ru_stime), Microseconds(end) - Microseconds(start),
                usage.ru_maxrss, exitStatus);
    return 0;
}
