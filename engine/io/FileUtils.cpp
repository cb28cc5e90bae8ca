/*
 * Resolves content names against the search paths, reads and writes whole files, and tracks which
 * content has yet to come. Lookups and reads go through fullPathForFilename, while writes and
 * removals take the path exactly as given. The arrival methods share arriving_: while it is empty,
 * whenArrived runs its callback at once and no wait is held. Calling arrived() empties it, ends
 * the waits and then runs the queued callbacks, in that order.
 */
#include "io/FileUtils.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ke {

namespace {

// An empty path stays empty, because adding a slash would turn it into the file system root.
// "anim" becomes "anim/", and "anim/" is unchanged.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// stat follows symbolic links, so a link to a file counts. A folder does not, so asking for a
// folder's name as content finds nothing.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// A variable that is set but empty counts as unset, and the next source is tried.
std::string FileUtils::defaultWritablePath() {
    if (const char* dir = std::getenv("KOBAL_DATA_DIR"); dir && *dir) {
        return withSlash(FileUtils::absolutePath(dir));
    }
    // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask; HOME comes
    // next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
        return withSlash(xdg) + "kobal-slots/";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return withSlash(home) + ".local/share/kobal-slots/";
    }
    // No HOME: the user's own home as the system knows it. Never a shared folder such as /tmp, where
    // another user could make the folder first.
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/') {
        return withSlash(user->pw_dir) + ".local/share/kobal-slots/";
    }
    return "";
}

FileUtils* FileUtils::getInstance() {
    static FileUtils* instance = new FileUtils();
    return instance;
}

FileUtils::FileUtils() = default;

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& p : paths) {
        searchPaths_.push_back(withSlash(p));
    }
}

// Lookup stops at the first hit, so a folder put in front overrides files of the same name in the
// later ones.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), withSlash(path));
    } else {
        searchPaths_.push_back(withSlash(path));
    }
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return "";
    }
    if (filename[0] == '/') {
        return isRegularFile(filename) ? filename : "";
    }
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + filename;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getWritablePath() const {
    if (writablePath_.empty()) {
        // The default is cached here, so later changes to the environment go unnoticed until
        // setWritablePath("") empties the cache.
        writablePath_ = defaultWritablePath();
    }
    if (writablePath_.empty()) {
        KE_LOG_ERROR("no folder to write to: HOME is not set and this user has no home directory");
        return writablePath_;
    }
    // Checked on every call, so a folder deleted while the game runs is made again. On failure the
    // path is still returned, and a later write to it reports its own error.
    if (!isDirectoryExist(writablePath_) && !createDirectory(writablePath_)) {
        KE_LOG_ERROR("cannot create the writable directory %s: %s", writablePath_.c_str(),
                     std::strerror(errno));
    }
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    // Resolving the path now keeps it fixed if the current directory changes later.
    writablePath_ = path.empty() ? std::string() : withSlash(absolutePath(path));
}

std::string FileUtils::absolutePath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        KE_LOG_ERROR("cannot make %s an absolute path: %s", path.c_str(), error.message().c_str());
        return path;
    }
    // Normalising works on the text alone: the path need not exist and links are not followed.
    return absolute.lexically_normal().string();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    std::string partial;
    // "/a/b" splits into "", "a" and "b". The empty part is skipped, and partial grows from "/" to
    // "/a/" to "/a/b/", so each parent exists before its child.
    std::stringstream parts(path);
    std::string part;
    if (path[0] == '/') {
        partial = "/";
    }
    while (std::getline(parts, part, '/')) {
        if (part.empty()) {
            continue;
        }
        partial += part + "/";
        // EEXIST is tolerated because another process may make the folder between the check and
        // mkdir. If a plain file holds the name, the final check returns false.
        if (!isDirectoryExist(partial) && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return isDirectoryExist(path);
}

// A missing file and an empty one both give ""; callers that must tell them apart need
// isFileExist.
std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string s = getStringFromFile(filename);
    return {s.begin(), s.end()};
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the target in a single step.
    std::string temp = fullPath + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        KE_LOG_ERROR("cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The data goes from the stdio buffer to the kernel, then to the disk, before the rename
    // exposes it. Each call stands left of the &&, so it runs even after an earlier failure and
    // the file is closed in every case.
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), fullPath.c_str()) != 0) {
        KE_LOG_ERROR("cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    return std::remove(fullPath.c_str()) == 0;
}

void FileUtils::setArriving(const std::vector<std::string>& contentPaths) {
    arriving_.clear();
    for (const std::string& path : contentPaths) {
        // isArriving compares paths relative to the search paths, so absolute ones could not match
        // and are dropped.
        if (!path.empty() && path[0] != '/') {
            arriving_.insert(path);
        }
    }
    // An empty list means nothing is left to wait for, so callers queued under an earlier list are
    // released.
    if (arriving_.empty()) {
        arrived();
    }
}

bool FileUtils::isArriving(const std::string& filename) const {
    if (arriving_.empty() || filename.empty()) {
        return false;
    }
    std::string relative = filename;
    if (filename[0] == '/') {
        relative.clear();
        for (const std::string& folder : searchPaths_) {
            // With the search path "/res/", "/res/anim/a.png" becomes "anim/a.png". The size test
            // rules out the folder itself, which would leave an empty name.
            if (filename.size() > folder.size() && filename.compare(0, folder.size(), folder) == 0) {
                relative = filename.substr(folder.size());
                break;
            }
        }
        if (relative.empty()) {
            return false;
        }
    }
    if (relative.back() != '/') {
        return arriving_.count(relative) != 0;
    }
    // The set is sorted, so paths under a folder stand together and one look is enough. With
    // "anim/a.csb" and "layer/b.csb" held, "anim/" lands on the first and matches; "font/" lands
    // on the second and does not.
    auto first = arriving_.lower_bound(relative);
    return first != arriving_.end() && first->compare(0, relative.size(), relative) == 0;
}

void FileUtils::arrived() {
    // Emptied before the observer and the callbacks run, so they find the content no longer on its
    // way.
    arriving_.clear();
    if (arrivalWaits_ > 0) {
        // However many waits are held, they end together and the observer hears false once. Their
        // later endArrivalWait calls find zero and do nothing.
        arrivalWaits_ = 0;
        if (arrivalWaitObserver_) {
            arrivalWaitObserver_(false);
        }
    }
    // A callback may ask for another one: it runs too, after these.
    while (!whenArrived_.empty()) {
        // The batch is moved out first, because a callback that adds to whenArrived_ while it is
        // being walked could invalidate the loop.
        std::vector<std::function<void()>> waiting = std::move(whenArrived_);
        whenArrived_.clear();
        for (std::function<void()>& then : waiting) {
            then();
        }
    }
}

void FileUtils::whenArrived(std::function<void()> then) {
    // Calling an empty std::function throws, so one is never queued.
    if (!then) {
        return;
    }
    if (arriving_.empty()) {
        then();
        return;
    }
    whenArrived_.push_back(std::move(then));
}

void FileUtils::beginArrivalWait() {
    if (arriving_.empty()) {
        return;
    }
    // Two overlapping waits count 1, 2, 1, 0; the observer hears true at the first step and false
    // at the last.
    if (arrivalWaits_++ == 0 && arrivalWaitObserver_) {
        arrivalWaitObserver_(true);
    }
}

void FileUtils::endArrivalWait() {
    // A wait the arrival has already ended is gone.
    if (arrivalWaits_ == 0) {
        return;
    }
    if (--arrivalWaits_ == 0 && arrivalWaitObserver_) {
        arrivalWaitObserver_(false);
    }
}

// An observer set while a wait is held is not told of it; isArrivalWaitedFor gives the current
// state.
void FileUtils::setArrivalWaitObserver(std::function<void(bool waiting)> observer) {
    arrivalWaitObserver_ = std::move(observer);
}

} // namespace ke
