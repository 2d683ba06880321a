// Runs a program and writes how it ended, its processor time and its peak
// memory. A process forked from a large one inherits that one's peak in its
// rusage; forked from this small one, the figure is the program's own.
//
//   measured_run SECONDS REPORT PROGRAM [ARGUMENT...]
//
// REPORT gets "exit CODE" or "signal NUMBER", then the user and system
// seconds and the peak resident kilobytes. The program is killed after
// SECONDS, so a runaway case cannot hang the tests.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    const int seconds = std::atoi(argv[1]);
    int status = 0;
    rusage usage{};
    for (int waited = 0; wait4(child, &status, WNOHANG, &usage) != child; ++waited) {
        if (waited == seconds * 100) {
            kill(child, SIGKILL);
        }
        usleep(10000);
    }
    std::FILE* report = std::fopen(argv[2], "w");
    if (report == nullptr) {
        return 2;
    }
    std::fprintf(report, "%s %d %.3f %.3f %ld\n", WIFEXITED(status) ? "exit" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status),
                 usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                 usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6, usage.ru_maxrss);
    return std::fclose(report) == 0 ? 0 : 2;
}
