// Loaded with LD_PRELOAD: renameat2 answers EINVAL to RENAME_NOREPLACE, as on
// NFS and many FUSE mounts; any other rename goes through.
#include <cerrno>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    if (flags & RENAME_NOREPLACE) {
        errno = EINVAL;
        return -1;
    }
    return int(::syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
}
