/* Makes chosen system calls fail for chosen paths, for tests of what the
 * stores do when the system refuses them. Loaded with LD_PRELOAD; set
 *   KAVRI_FAULT=<call>:<errno>:<pattern>
 * where <call> is open, read, write, fsync or mkdir, <errno> a number and
 * <pattern> an fnmatch(3) pattern for the full path (for read, write and
 * fsync, the path of the descriptor's file). Every matching call fails;
 * with KAVRI_FAULT_WHILE=<path> set too, only while that path exists, so a
 * test can end a fault in a running program by removing the file. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fault_applies(const char* call, const char* path, int* error) {
    const char* spec = getenv("KAVRI_FAULT");
    if (spec == NULL || path == NULL) return 0;
    const char* first = strchr(spec, ':');
    if (first == NULL) return 0;
    const char* second = strchr(first + 1, ':');
    if (second == NULL) return 0;
    if ((size_t)(first - spec) != strlen(call) || strncmp(spec, call, strlen(call)) != 0) return 0;
    if (fnmatch(second + 1, path, 0) != 0) return 0;
    const char* while_present = getenv("KAVRI_FAULT_WHILE");
    if (while_present != NULL && access(while_present, F_OK) != 0) return 0;
    *error = atoi(first + 1);
    return 1;
}

static int fd_fault_applies(const char* call, int fd, int* error) {
    if (getenv("KAVRI_FAULT") == NULL) return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) return 0;
    path[length] = '\0';
    return fault_applies(call, path, error);
}

/* A relative path is matched as given: the stores always use full ones. */
#define OPEN_LIKE(name, ...)                                                                                       \
    int error;                                                                                                     \
    mode_t mode = 0;                                                                                               \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                                           \
        va_list args;                                                                                              \
        va_start(args, flags);                                                                                     \
        mode = va_arg(args, mode_t);                                                                               \
        va_end(args);                                                                                              \
    }                                                                                                              \
    if (fault_applies("open", path, &error)) {                                                                     \
        errno = error;                                                                                             \
        return -1;                                                                                                 \
    }                                                                                                              \
    static int (*next)() = NULL;                                                                                   \
    if (next == NULL) next = (int (*)())dlsym(RTLD_NEXT, name);                                                    \
    return next(__VA_ARGS__, mode);

int open(const char* path, int flags, ...) { OPEN_LIKE("open", path, flags) }
int open64(const char* path, int flags, ...) { OPEN_LIKE("open64", path, flags) }
int openat(int dir, const char* path, int flags, ...) { OPEN_LIKE("openat", dir, path, flags) }
int openat64(int dir, const char* path, int flags, ...){OPEN_LIKE("openat64", dir, path, flags)}

ssize_t read(int fd, void* buffer, size_t count) {
    static ssize_t (*next)(int, void*, size_t) = NULL;
    if (next == NULL) next = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    int error;
    if (fd_fault_applies("read", fd, &error)) {
        errno = error;
        return -1;
    }
    return next(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static ssize_t (*next)(int, const void*, size_t) = NULL;
    if (next == NULL) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    int error;
    if (fd > 2 && fd_fault_applies("write", fd, &error)) {
        errno = error;
        return -1;
    }
    return next(fd, buffer, count);
}

int fsync(int fd) {
    static int (*next)(int) = NULL;
    if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    int error;
    if (fd_fault_applies("fsync", fd, &error)) {
        errno = error;
        return -1;
    }
    return next(fd);
}

int mkdir(const char* path, mode_t mode) {
    static int (*next)(const char*, mode_t) = NULL;
    if (next == NULL) next = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
    int error;
    if (fault_applies("mkdir", path, &error)) {
        errno = error;
        return -1;
    }
    return next(path, mode);
}
