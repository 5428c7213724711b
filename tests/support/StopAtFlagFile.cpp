// Loaded into a test's child process with LD_PRELOAD, this stops the process (SIGSTOP) once, at
// the moment of its access to Kelvra.ini that KELVRA_STOP_AT names:
//   open  as the file is about to be opened for reading
//   read  once its content has been read, before the settings object looks at its size and time
// The test goes on with the process stopped there and resumes it with SIGCONT. Qt opens, reads
// and closes files through open64, read and close.

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::atomic<int> readingFd{-1};
std::atomic<bool> stopped{false};

bool stopsAt(const char *moment)
{
    const char *at = std::getenv("KELVRA_STOP_AT");
    return at && std::strcmp(at, moment) == 0;
}

bool isFlagFile(const char *path)
{
    static const char name[] = "/Kelvra.ini";
    const size_t length = std::strlen(path);
    return length >= sizeof name - 1 && std::strcmp(path + length - (sizeof name - 1), name) == 0;
}

void stopOnce()
{
    if (!stopped.exchange(true))
        raise(SIGSTOP);
}

bool opensForReading(const char *path, int flags)
{
    return isFlagFile(path) && (flags & O_ACCMODE) == O_RDONLY;
}

// The mode argument is there only when the call creates a file.
mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int open64(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    // Stopped after the open, it would read the file that was there then, whatever came since.
    if (opensForReading(path, flags) && stopsAt("open"))
        stopOnce();
    const int fd = real(path, flags, mode);
    if (fd >= 0 && opensForReading(path, flags))
        readingFd = fd;
    return fd;
}

ssize_t read(int fd, void *buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    const ssize_t result = real(fd, buffer, size);
    if (result == 0 && fd == readingFd && stopsAt("read"))
        stopOnce();
    return result;
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (fd == readingFd)
        readingFd = -1;
    return real(fd);
}

} // extern "C"
