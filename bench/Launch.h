#pragma once
// Starting the programs under measurement from a benchmark, one child
// process at a time.

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

// This program's folder in the build tree: the globe is in ../src/app, the
// bare program and the shims beside it.
inline std::string BuildDir() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/'));
}

// Runs `program` with `args` in folder `dir`, with `env` ("NAME=value") as
// its whole environment and its output discarded. It gets SIGTERM after
// `termAfter` seconds if that is above 0, and SIGALRM (which ends it) after
// `limit`. True if it exited with status 0.
inline bool Launch(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                   const std::vector<std::string>& env, double termAfter, unsigned limit) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(100);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        alarm(limit);  // kept across execve
        execve(program.c_str(), argv.data(), envp.data());
        _exit(101);
    }
    if (pid < 0) return false;
    if (termAfter > 0) {
        timespec pause{time_t(termAfter), long((termAfter - double(time_t(termAfter))) * 1e9)};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        kill(pid, SIGTERM);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
