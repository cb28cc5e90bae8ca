// A fresh directory under the system temp dir, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace kt {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Writes `content` to `path`, creating or truncating it.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

} // namespace kt
