// One copy of the game per data directory. The program holds an advisory lock (flock) on the data
// directory itself, and on the file "kobal-slots.lock" in it, for as long as it runs; a second copy started
// on the same directory finds them held, says so and exits instead of racing the first over the save.
// Deleting the lock file changes nothing: the folder's lock stays. The kernel drops the locks when the
// process ends however it ends, so a killed game leaves no stale lock behind. The file holds the holder's
// process id, for the message.
//
// Only the program takes it: tests and tools that open the record store themselves are not affected.
#pragma once

#include <memory>
#include <string>

class DataDirLock {
public:
    enum class Result { Held, Busy, Unavailable };

    static constexpr const char* kFileName = "kobal-slots.lock";

    // Takes the lock of `dir` (an existing folder). Busy: another process holds it (`why` names the folder
    // and the holder). Unavailable: the folder cannot be opened or locked; `why` says why, and the caller
    // may go on unguarded. A folder where the lock file cannot be made (read-only) is still locked.
    static Result acquire(const std::string& dir, std::unique_ptr<DataDirLock>& out, std::string& why);

    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::string& getPath() const { return path_; }

private:
    DataDirLock(int fd, int dirFd, std::string path) : fd_(fd), dirFd_(dirFd), path_(std::move(path)) {}
    int fd_;    // the lock file, or -1
    int dirFd_; // the folder
    std::string path_;
};
