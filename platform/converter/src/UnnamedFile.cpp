#include "UnnamedFile.h"

#include <fcntl.h>

namespace platform::detail {

int OpenUnnamedFile(int folder, mode_t mode) {
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

} // namespace platform::detail
