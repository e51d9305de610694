// Opening a program object: start its executable with its parameter string.
//
// The parameter string is split at blanks into separate arguments and the
// program is executed directly, never through a command interpreter, so no
// character of it has a meaning of its own. The program is searched along
// PATH, then beside the running shell program, where the kit installs its
// terminal clients.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orvane/names.h"
#include "shell_internal.h"

namespace {

enum { MAX_ARGS = 256 };

// Splits text (modified in place) at blanks into argv[1..]; returns the count
// of words, at most MAX_ARGS - 2.
int splitWords(char *text, char **argv) {
    int n = 0;
    for (char *p = strtok(text, " "); p != nullptr && n < MAX_ARGS - 2; p = strtok(nullptr, " ")) {
        argv[1 + n++] = p;
    }
    return n;
}

// Adds "NAME=value" settings separated by ";" to this (child) process.
void addEnvironment(char *settings) {
    for (char *p = strtok(settings, ";"); p != nullptr; p = strtok(nullptr, ";")) {
        char *eq = strchr(p, '=');
        if (eq != nullptr && eq != p) {
            *eq = '\0';
            setenv(p, eq + 1, 1);
        }
    }
}

// In the child: executes argv along PATH, else beside this program; on
// failure reports the object, the program and the cause.
void execProgram(const char *title, char **argv) {
    execvp(argv[0], argv);
    int err = errno;
    char self[OV_MAX_PATH];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (err == ENOENT && strchr(argv[0], '/') == nullptr && n > 0) {
        self[n] = '\0';
        char *slash = strrchr(self, '/');
        char path[OV_MAX_PATH + OV_MAX_NAME + 1];  // the directory and a file name
        if (slash != nullptr) {
            slash[1] = '\0';
            snprintf(path, sizeof path, "%s%s", self, argv[0]);
            execv(path, argv);
        }
    }
    fprintf(stderr, "%s: cannot start %s: %s\n", title, argv[0], strerror(err));
}

}  // namespace

int dkShellOpenObject(DkObject *obj, int wait) {
    uint32_t size = 0;
    if (obj == nullptr || !dkQueryProgDetails(obj, nullptr, &size)) {
        return -1;
    }
    DkProgDetails *d = static_cast<DkProgDetails *>(calloc(1, size));
    if (d == nullptr || !dkQueryProgDetails(obj, d, &size) || d->executable == nullptr ||
        d->executable[0] == '\0') {
        fprintf(stderr, "%s: no program to start\n", dkQueryTitle(obj));
        free(d);
        return -1;
    }
    char *params = strdup(d->parameters != nullptr ? d->parameters : "");
    char *env = strdup(d->environment != nullptr ? d->environment : "");
    char *argv[MAX_ARGS];
    int result = -1;
    if (params != nullptr && env != nullptr) {
        argv[0] = const_cast<char *>(d->executable);
        argv[1 + splitWords(params, argv)] = nullptr;
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (d->startupDir != nullptr && d->startupDir[0] != '\0' && chdir(d->startupDir) != 0) {
                fprintf(stderr, "%s: %s\n", d->startupDir, strerror(errno));
                _exit(127);
            }
            addEnvironment(env);
            execProgram(dkQueryTitle(obj), argv);
            _exit(127);
        }
        if (pid > 0 && !wait) {
            result = 0;
        } else if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    free(params);
    free(env);
    free(d);
    return result;
}
