// One copy of the game per data directory. The program holds an advisory lock (flock) on the file
// "kobal-slots.lock" in the data directory for as long as it runs; a second copy started on the same
// directory finds it held, says so and exits instead of racing the first over the save. The kernel drops
// the lock when the process ends however it ends, so a killed game leaves no stale lock behind. The file
// holds the holder's process id, for the message.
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
    // and the holder). Unavailable: the lock file cannot be made or locked (a read-only folder, say);
    // `why` says why, and the caller may go on unguarded.
    static Result acquire(const std::string& dir, std::unique_ptr<DataDirLock>& out, std::string& why);

    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::string& getPath() const { return path_; }

private:
    DataDirLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};
