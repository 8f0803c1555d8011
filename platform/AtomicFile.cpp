#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool sameFile(const char* a, const char* b)
{
    struct stat first {};
    struct stat second {};
    return ::lstat(a, &first) == 0 && ::lstat(b, &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// Where renameat2 cannot refuse to replace (NFS, many FUSE mounts answer EINVAL),
// link() can: it never replaces. A crash between the link and the unlink leaves
// both names on one file, which the next move of that temporary file settles.
int moveWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL)
        error = ::link(from, to) == 0 ? 0 : errno;
    if (error == EEXIST && sameFile(from, to))
        error = 0;
    if (error == 0)
        ::unlink(from);
    return error;
}
}  // namespace

AtomicFile::AtomicFile(const QString& finalPath, mode_t permissions)
    : finalPath_(QFileInfo(finalPath).absoluteFilePath()), permissions_(permissions)
{
}

AtomicFile::AtomicFile(const QString& finalPath, const QString& writtenTemporary)
    : finalPath_(QFileInfo(finalPath).absoluteFilePath()), permissions_(0), temporary_(QFile::encodeName(writtenTemporary))
{
}

AtomicFile::~AtomicFile()
{
    if (removeTemporary_ && !temporary_.isEmpty())
        ::unlink(temporary_.constData());
}

mode_t AtomicFile::newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString AtomicFile::temporaryPath() const
{
    return QFile::decodeName(temporary_);
}

bool AtomicFile::fail(int error)
{
    error_ = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool AtomicFile::create()
{
    QByteArray name = QFile::encodeName(finalPath_ + QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    file_ = FileDescriptor(fd);
    temporary_ = name;
    // mkostemp makes the file private to its owner whatever the caller asked for.
    return ::fchmod(file_.get(), permissions_) == 0 || fail(errno);
}

bool AtomicFile::writeAndSync(const QByteArray& bytes)
{
    return write(bytes) && sync();
}

bool AtomicFile::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file_.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            return fail(EIO);
        done += n;
    }
    return true;
}

bool AtomicFile::sync()
{
    if (::fsync(file_.get()) != 0)
        return fail(errno);
    return file_.close() || fail(errno);
}

bool AtomicFile::moveIntoPlace(AtomicMove how)
{
    if (const int error = rename(how))
        return fail(error);
    removeTemporary_ = false;
    syncFolderOf(finalPath_);
    return true;
}

int AtomicFile::rename(AtomicMove how) const
{
    const QByteArray target = QFile::encodeName(finalPath_);
    if (how == AtomicMove::NeverReplace)
        return moveWithoutReplacing(temporary_.constData(), target.constData());
    return ::rename(temporary_.constData(), target.constData()) == 0 ? 0 : errno;
}

bool pathTaken(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void syncFolderOf(const QString& path)
{
    const FileDescriptor folder(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
}
