// A library that leaves a mark when it is loaded: its constructor makes the file QX_MARK_FILE
// names, so a test sees whether the program loaded it (as a driver named by a report, say).
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveMark()
{
    const char* mark = std::getenv("QX_MARK_FILE");
    if (!mark)
        return;
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

} // namespace
