#pragma once
// An exclusive lock that every process of the user sees: flock on a lock file,
// waited for when taken and held until its owner goes.
#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>

class FileLock {
public:
    // Kept: the lock file stays for the next taker, and only its owner reads
    // it. Removed: for a folder shared with other users, where a file left
    // behind would be in the way: any user may wait on it (its mode is the
    // umask's), and its holder removes it on release.
    enum class File { Kept, Removed };

    // Creates the lock file when missing and waits for the lock.
    explicit FileLock(const QString& path, File file = File::Kept);
    ~FileLock();
    FileLock(FileLock&&) = default;
    FileLock& operator=(FileLock&&) = delete;

    bool held() const { return file_.valid(); }
    // The file system offers no locks there (some network and FUSE mounts).
    bool unsupported() const { return unsupported_; }
    // Why the lock is not held: the system's text.
    const QString& errorString() const { return error_; }

private:
    int lock();

    QByteArray path_;
    File kind_;
    FileDescriptor file_;
    bool unsupported_ = false;
    QString error_;
};
