#include "FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

FileLock::FileLock(const QString& path)
    : file_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    int error = file_.valid() ? 0 : errno;
    while (error == 0 && ::flock(file_.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            error = errno;
    }
    if (error != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(error));
        file_.close();
    }
}
