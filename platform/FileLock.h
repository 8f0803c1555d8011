#pragma once
// An exclusive lock that every process of the user sees: flock on a lock file,
// waited for when taken and held until its owner goes.
#include "FileDescriptor.h"

#include <QString>

class FileLock {
public:
    // Creates the lock file when missing, with mode 0600, and waits for the lock.
    explicit FileLock(const QString& path);

    bool held() const { return file_.valid(); }
    // Why the lock is not held: the system's text.
    const QString& errorString() const { return error_; }

private:
    FileDescriptor file_;
    QString error_;
};
