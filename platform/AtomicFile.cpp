/*
 * Implements AtomicFile and the helpers that move or copy a file without replacing what stands at
 * the target. An AtomicFile is used in order: create makes the temporary beside the final name,
 * write and sync fill and close it, and moveIntoPlace renames it and syncs the folder. The
 * destructor removes the temporary unless it was moved or kept. copyWithoutReplacing resumes a
 * copy by checking it with isStartOf, then appending the rest with copyRest.
 */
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
// lstat compares a symbolic link itself, not what it points to.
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
    // EINVAL means the file system refused the no-replace flag. A hard link then stands in, and a
    // file system that cannot link at all answers EOPNOTSUPP.
    if (error == EINVAL) {
        error = ::link(from, to) == 0 ? 0 : errno;
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            return EOPNOTSUPP;
    }
    // An existing target that is the same file means an earlier link already succeeded, so the
    // move counts as done.
    if (error == EEXIST && sameFile(from, to))
        error = 0;
    // Only after a successful move is the source name dropped; a failing unlink is not reported.
    if (error == 0)
        ::unlink(from);
    return error;
}

constexpr size_t kCopyBlock = 1 << 20;

// Reads up to size bytes, fewer only at the end of the file.
ssize_t readFully(int fd, char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        // An interrupted read is retried, and a read of zero ends the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool writeFully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so EIO is set to give the caller's fail(errno)
            // a reason.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Whether the bytes of copy are the first bytes of source; both are read from
// their start and left where the copy ends.
int isStartOf(int copy, int source, bool& start)
{
    QByteArray a(kCopyBlock, Qt::Uninitialized);
    QByteArray b(kCopyBlock, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readFully(copy, a.data(), kCopyBlock);
        if (n < 0)
            return errno;
        // The source is read only as far as the copy gave bytes, so it stays positioned for
        // copyRest.
        const ssize_t m = n == 0 ? 0 : readFully(source, b.data(), size_t(n));
        if (m < 0)
            return errno;
        // A source shorter than the copy, or any differing byte, means the copy is not a start of
        // the source.
        if (m != n || std::memcmp(a.constData(), b.constData(), size_t(n)) != 0) {
            start = false;
            return 0;
        }
        // A short block means the copy has ended and every byte so far matched.
        if (size_t(n) < kCopyBlock) {
            start = true;
            return 0;
        }
    }
}

int copyRest(int source, int copy)
{
    QByteArray block(kCopyBlock, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readFully(source, block.data(), kCopyBlock);
        if (n < 0)
            return errno;
        if (n > 0 && !writeFully(copy, block.constData(), size_t(n)))
            return errno;
        // A short read is the end of the source, and the copy is synced before returning.
        if (size_t(n) < kCopyBlock)
            return ::fsync(copy) == 0 ? 0 : errno;
    }
}
}  // namespace

AtomicFile::AtomicFile(const QString& finalPath, mode_t permissions)
    : finalPath_(QFileInfo(finalPath).absoluteFilePath()), permissions_(permissions)
{
}

// Nothing is opened here, and the path is taken as given. The named file can be moved into place,
// or it is removed on destruction.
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
    // The umask can only be read by setting it, so it is restored at once. For example, a mask of
    // 022 gives 0644.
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
    // mkostemp replaces the six X characters with a unique suffix and creates the file
    // exclusively.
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
    return writeFully(file_.get(), bytes.constData(), size_t(bytes.size())) || fail(errno);
}

bool AtomicFile::sync()
{
    if (::fsync(file_.get()) != 0)
        return fail(errno);
    // The descriptor is closed after syncing, so further writes have no open file.
    return file_.close() || fail(errno);
}

bool AtomicFile::moveIntoPlace()
{
    // rename replaces any file at the final name in one step.
    if (::rename(temporary_.constData(), QFile::encodeName(finalPath_).constData()) != 0)
        return fail(errno);
    // The temporary name no longer exists, so the destructor must not unlink it.
    removeTemporary_ = false;
    syncFolderOf(finalPath_);
    return true;
}

int moveWithoutReplacing(const QString& from, const QString& to)
{
    return moveWithoutReplacing(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

int copyWithoutReplacing(const QString& from, const QString& to, bool resume)
{
    const QByteArray target = QFile::encodeName(to);
    const FileDescriptor source(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!source.valid() || ::fstat(source.get(), &status) != 0)
        return errno;
    // A resumed copy must already exist. A new one is created exclusively, with the source's
    // permission bits.
    FileDescriptor copy(::open(target.constData(), resume ? O_RDWR | O_CLOEXEC : O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                               status.st_mode & 0777));
    if (!copy.valid())
        return errno;
    int error = 0;
    if (resume) {
        bool start = false;
        error = isStartOf(copy.get(), source.get(), start);
        // A copy that is not a start of the source is returned from here before the unlink below,
        // so it stays where it is.
        if (error == 0 && !start)
            return EEXIST;
    }
    if (error == 0)
        error = copyRest(source.get(), copy.get());
    if (error == 0 && !copy.close())
        error = errno;
    // Any failure after the target was opened removes it, a resumed copy included.
    if (error != 0)
        ::unlink(target.constData());
    return error;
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
