// Loaded with LD_PRELOAD to stand in for the output folders of network and
// FUSE mounts: renameat2 answers EINVAL to RENAME_NOREPLACE, as on NFS and many
// FUSE mounts; any other rename goes through. With LINK_EPERM set, link()
// answers EPERM too, as on sshfs and some SMB mounts, which have no hard links.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

extern "C" int link(const char* oldpath, const char* newpath)
{
    if (std::getenv("LINK_EPERM")) {
        errno = EPERM;
        return -1;
    }
    return int(::syscall(SYS_linkat, AT_FDCWD, oldpath, AT_FDCWD, newpath, 0));
}

// With FLOCK_ENOLCK set, flock() on a file of that name answers ENOLCK, as on
// a network mount without a lock service; other locks go through.
extern "C" int flock(int fd, int operation)
{
    if (const char* nombre = std::getenv("FLOCK_ENOLCK")) {
        char enlace[64];
        char ruta[4096];
        std::snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(enlace, ruta, sizeof ruta - 1);
        const size_t largo = std::strlen(nombre);
        if (n >= ssize_t(largo) && std::memcmp(ruta + n - largo, nombre, largo) == 0) {
            errno = ENOLCK;
            return -1;
        }
    }
    return int(::syscall(SYS_flock, fd, operation));
}
