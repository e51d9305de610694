// Runs a fuzz target's entry point over saved inputs, outside the fuzzer:
// every regular file named on the command line, or found directly inside a
// directory named there, is read whole and passed to LLVMFuzzerTestOneInput
// once. A target's own checks abort or trap on a fault, which ends this
// program with a signal; otherwise it exits 0 after naming how many inputs
// it ran, or 1 when it found none or could not read one.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Only some targets set themselves up before their first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// Feeds one file to the target in a block of exactly its size, so that the
// address checks see any read past its end; false when it cannot be read.
bool replayFile(const char *path) {
    FILE *f = fopen(path, "rb");
    struct stat st;
    if (f == nullptr || fstat(fileno(f), &st) != 0) {
        fprintf(stderr, "replay: %s: cannot open\n", path);
        if (f != nullptr) {
            fclose(f);
        }
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    uint8_t *data = static_cast<uint8_t *>(malloc(size > 0 ? size : 1));
    bool ok = data != nullptr && fread(data, 1, size, f) == size;
    fclose(f);
    if (ok) {
        fprintf(stderr, "replay: %s\n", path);   // names the input that a fault stops at
        LLVMFuzzerTestOneInput(data, size);
    } else {
        fprintf(stderr, "replay: %s: cannot read\n", path);
    }
    free(data);
    return ok;
}

int compareNames(const void *a, const void *b) {
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// Replays the regular files of a directory in name order; adds them to
// *count. False when one could not be read.
bool replayDirectory(const char *dir, int *count) {
    DIR *d = opendir(dir);
    if (d == nullptr) {
        fprintf(stderr, "replay: %s: cannot open directory\n", dir);
        return false;
    }
    constexpr int kMaxFiles = 4096;
    static char *names[kMaxFiles];
    int n = 0;
    bool ok = true;
    for (dirent *e; (e = readdir(d)) != nullptr;) {
        if (e->d_name[0] == '.') {
            continue;
        }
        if (n == kMaxFiles) {
            fprintf(stderr, "replay: %s: more than %d files\n", dir, kMaxFiles);
            ok = false;
            break;
        }
        size_t len = strlen(dir) + 1 + strlen(e->d_name) + 1;
        names[n] = static_cast<char *>(malloc(len));
        if (names[n] == nullptr) {
            ok = false;
            break;
        }
        snprintf(names[n], len, "%s/%s", dir, e->d_name);
        n++;
    }
    closedir(d);
    qsort(names, static_cast<size_t>(n), sizeof names[0], compareNames);
    for (int i = 0; i < n; i++) {
        struct stat st;
        if (ok && stat(names[i], &st) == 0 && S_ISREG(st.st_mode)) {
            ok = replayFile(names[i]);
            *count += ok ? 1 : 0;
        }
        free(names[i]);
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s file-or-directory...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    int count = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "replay: %s: not found\n", argv[i]);
            return 1;
        }
        bool ok = S_ISDIR(st.st_mode) ? replayDirectory(argv[i], &count) : replayFile(argv[i]);
        count += ok && !S_ISDIR(st.st_mode) ? 1 : 0;
        if (!ok) {
            return 1;
        }
    }
    if (count == 0) {
        fprintf(stderr, "replay: no inputs found\n");
        return 1;
    }
    fprintf(stderr, "replay: %d inputs ran clean\n", count);
    return 0;
}
