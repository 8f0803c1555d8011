#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AtomicFile::AtomicFile(const QString& finalPath, mode_t permissions)
    : finalPath_(QFileInfo(finalPath).absoluteFilePath()), permissions_(permissions)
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

bool AtomicFile::fail()
{
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool AtomicFile::create()
{
    QByteArray name = QFile::encodeName(finalPath_ + QLatin1String(".XXXXXX"));
    file_ = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
    if (!file_.valid())
        return fail();
    temporary_ = name;
    // mkostemp makes the file private to its owner whatever the caller asked for.
    return ::fchmod(file_.get(), permissions_) == 0 || fail();
}

bool AtomicFile::writeAndSync(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file_.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail();
        done += n;
    }
    if (::fsync(file_.get()) != 0)
        return fail();
    return file_.close() || fail();
}

bool AtomicFile::moveIntoPlace(AtomicMove how)
{
    if (!rename(how))
        return fail();
    removeTemporary_ = false;
    syncFolder();
    return true;
}

bool AtomicFile::rename(AtomicMove how) const
{
    const QByteArray target = QFile::encodeName(finalPath_);
    if (how == AtomicMove::Replace)
        return ::rename(temporary_.constData(), target.constData()) == 0;
    return ::renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
}

// The file already stands at its name, so a failure here is not reported.
void AtomicFile::syncFolder() const
{
    const FileDescriptor folder(::open(QFile::encodeName(QFileInfo(finalPath_).path()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
}
