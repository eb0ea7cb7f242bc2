#include "UnnamedFileSeam.h"

#include <cerrno>
#include <fcntl.h>

#include "UnnamedFile.h"

namespace {
int gError = EOPNOTSUPP;
} // namespace

void testfix::SetUnnamedOpenError(int error) {
    gError = error;
}

int platform::detail::OpenUnnamedFile(int folder, mode_t mode) {
    if (gError == 0)
        return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    errno = gError;
    return -1;
}
