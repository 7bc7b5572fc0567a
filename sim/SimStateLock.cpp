/*
 * Holds an exclusive flock on "<state file>.lock" through one descriptor, which TryLock opens and
 * Unlock releases and closes; an m_fd of -1 means not held.
 */
#include "SimStateLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool SimStateLock::TryLock(const std::string& statePath)
{
    if (m_fd >= 0)
        return true;
    const std::string path = statePath + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a lock that someone else holds fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void SimStateLock::Unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
