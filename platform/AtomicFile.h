#pragma once
// A file that stands at its final name whole or not at all: written and synced
// under a temporary name in the target folder, then moved into place, and the
// folder synced so that the move itself survives a crash.
#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

class AtomicFile {
public:
    // permissions apply to the temporary file, and so to the final one; by
    // default what any new file gets: read and write for all, less the umask.
    explicit AtomicFile(const QString& finalPath, mode_t permissions = newFilePermissions());
    // A temporary file written and synced earlier, by this process or one that has gone.
    AtomicFile(const QString& finalPath, const QString& writtenTemporary);
    // Removes the temporary file unless it was moved into place or kept.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Each step returns false on failure and leaves the reason in errorString().
    // Creates the temporary file beside the final name.
    bool create();
    // Writes all of bytes to the created file, syncs and closes it.
    bool writeAndSync(const QByteArray& bytes);
    // The same in pieces: each write appends, then sync syncs and closes.
    bool write(const QByteArray& bytes);
    bool sync();
    // Replaces whatever stands at the final name.
    bool moveIntoPlace();

    // Leaves the temporary file on disk whatever happens next.
    void keep() { removeTemporary_ = false; }
    QString temporaryPath() const;
    const QString& errorString() const { return error_; }

    static mode_t newFilePermissions();

private:
    bool fail(int error);

    QString finalPath_;
    mode_t permissions_;
    QByteArray temporary_;
    FileDescriptor file_;
    bool removeTemporary_ = true;
    QString error_;
};

// Moves from to to, never over anything standing there: 0, or the errno, EEXIST
// when to is taken. Where the file system can neither rename without replacing
// nor make a hard link (sshfs, some FUSE and SMB mounts) the answer is
// EOPNOTSUPP, and the caller may copy instead.
int moveWithoutReplacing(const QString& from, const QString& to);

// Copies from's bytes to to, made with O_EXCL so that it replaces nothing, and
// syncs it; a copy that fails is removed. With resume, to is a copy this
// caller began earlier and is finished instead, unless its bytes are not the
// start of from's: then it is someone else's and the answer is EEXIST.
// 0, or the errno.
int copyWithoutReplacing(const QString& from, const QString& to, bool resume);

// Whether anything stands at path, a symbolic link to nothing included.
bool pathTaken(const QString& path);

// Syncs the folder holding path, so that a name made or removed there survives
// a crash; a failure is not reported, the name itself being in place already.
void syncFolderOf(const QString& path);
