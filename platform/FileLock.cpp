#include "FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {
bool sameFile(int fd, const char* path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path, &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}
}  // namespace

FileLock::FileLock(const QString& path, File file) : path_(QFile::encodeName(path)), kind_(file)
{
    const int error = lock();
    if (error != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(error));
        unsupported_ = error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
        if (unsupported_ && kind_ == File::Removed)
            ::unlink(path_.constData());
        file_.close();
    }
}

FileLock::~FileLock()
{
    // Removed while still held: whoever waits on it then finds it gone and
    // takes a new one, never a second lock on this file.
    if (held() && kind_ == File::Removed)
        ::unlink(path_.constData());
}

int FileLock::lock()
{
    for (;;) {
        // flock needs no more than reading; a lock in a shared folder is made
        // readable by the other users who export there, or they could not wait on it.
        file_ = FileDescriptor(
            ::open(path_.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, kind_ == File::Kept ? 0600 : 0666));
        if (!file_.valid())
            return errno;
        while (::flock(file_.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return errno;
        }
        if (kind_ == File::Kept || sameFile(file_.get(), path_.constData()))
            return 0;
    }
}
