#include "DataDirLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::string holderOf(int fd) {
    char text[32] = {0};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
        pid.pop_back();
    }
    // Anything but digits leaves the holder out of the message: "4312\n" gives " (process 4312)",
    // an empty file gives nothing.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
        return "";
    }
    return " (process " + pid + ")";
}

} // namespace

DataDirLock::Result DataDirLock::acquire(const std::string& dir, std::unique_ptr<DataDirLock>& out,
                                         std::string& why) {
    out.reset();
    std::string path = dir;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    // The folder itself is what is locked: a lock file someone deletes while a copy runs would otherwise
    // let a second copy make a new one and lock that.
    const std::string folder = path.empty() ? std::string(".") : path;
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        why = "cannot open the data directory " + folder + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    while (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int error = errno;
        ::close(dirFd);
        if (error == EWOULDBLOCK) {
            int pidFd = ::open((path + kFileName).c_str(), O_RDONLY | O_CLOEXEC);
            why = "another copy of the game" + (pidFd >= 0 ? holderOf(pidFd) : std::string()) + " is using " +
                  dir;
            if (pidFd >= 0) {
                ::close(pidFd);
            }
            return Result::Busy;
        }
        why = "cannot lock " + folder + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    path += kFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool writable = fd >= 0;
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); // a read-only folder may still hold one
    }
    if (fd < 0) {
        // A read-only folder: the folder's lock holds all the same, only the holder's id is not written.
        out.reset(new DataDirLock(-1, dirFd, path));
        return Result::Held;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        int error = errno;
        if (error == EWOULDBLOCK) {
            // An older copy, which locks only the file.
            why = "another copy of the game" + holderOf(fd) + " is using " + dir;
            ::close(fd);
            ::close(dirFd);
            return Result::Busy;
        }
        why = "cannot lock " + path + ": " + std::strerror(error);
        ::close(fd);
        ::close(dirFd);
        return Result::Unavailable;
    }
    if (writable) {
        std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
            // the lock holds all the same; only the message of a second copy is poorer
        }
    }
    out.reset(new DataDirLock(fd, dirFd, path));
    return Result::Held;
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    ::close(dirFd_); // releases the lock
}
