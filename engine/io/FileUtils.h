// io: where content and the player's files live.
//
// Content is found through an ordered list of search paths (the built Resources/ folder first).
// The writable directory holds everything the game saves; on Linux it is the XDG data directory
// ($XDG_DATA_HOME/kobal-slots/, else ~/.local/share/kobal-slots/), overridden by the environment
// variable KOBAL_DATA_DIR or by setWritablePath (the program's --data-dir option). It is always an
// absolute path (a relative one is taken from the current directory when it is set), so the player's files
// are never looked up through the content search paths.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ke {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Search paths end with '/'; a relative file name is looked up in each, in order.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The full path of a content file: an absolute path that exists is returned as it is, a relative one
    // is looked up in the search paths. Returns "" when the file is found nowhere.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;

    // Always absolute and ends with '/'; created on first use. "" when there is no folder for it at all
    // (defaultWritablePath).
    std::string getWritablePath() const;
    // The writable folder when none is set: $KOBAL_DATA_DIR, else $XDG_DATA_HOME/kobal-slots/, else
    // $HOME/.local/share/kobal-slots/, else the same under the user's home from the password database;
    // "" when there is none of these (the program then refuses to start).
    static std::string defaultWritablePath();
    // A relative path is made absolute from the current directory; "" goes back to the default.
    void setWritablePath(const std::string& path);
    // `path` made absolute from the current directory and normalised ("a/./b/../c" is "<cwd>/a/c").
    static std::string absolutePath(const std::string& path);

    bool isDirectoryExist(const std::string& path) const;
    // Creates the directory and its missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;

    // Whole-file reads of content files (looked up like fullPathForFilename). Empty when missing.
    std::string getStringFromFile(const std::string& filename) const;
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;
    // Writes through a temporary file and a rename, so a crash never leaves half a file.
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;

    // Content still on its way: a program whose content comes in parts (the web page downloads the first
    // screen's files first and the rest while it runs) names the content paths that have not arrived yet.
    // Such a file is not missing: what asks for one waits (or skips it) without logging it, and
    // whenArrived() runs what must happen once it is there. Main thread only.
    void setArriving(const std::vector<std::string>& contentPaths);
    // Whether a content path (relative, or a full path under a search path), or any file under a folder
    // path ending in "/", is still on its way.
    bool isArriving(const std::string& filename) const;
    bool isAnythingArriving() const { return !arriving_.empty(); }
    // The rest has arrived: nothing is on its way any more, and the waiting callbacks run, in the order
    // they were given.
    void arrived();
    // Runs `then` once nothing is on its way (at once when nothing is).
    void whenArrived(std::function<void()> then);
    // Something the player sees cannot go on before the rest has come (a screen waiting to open): it holds
    // a wait for as long as it waits. The observer hears `true` when the first wait starts and `false` when
    // the last one ends or the rest arrives, so that the program can show that the game is still
    // downloading. Nothing on its way, nothing to wait for: a wait begun then is not held.
    void beginArrivalWait();
    void endArrivalWait();
    bool isArrivalWaitedFor() const { return arrivalWaits_ > 0; }
    void setArrivalWaitObserver(std::function<void(bool waiting)> observer);

private:
    FileUtils();
    std::vector<std::string> searchPaths_;
    mutable std::string writablePath_;
    std::set<std::string> arriving_;
    std::vector<std::function<void()>> whenArrived_;
    int arrivalWaits_ = 0;
    std::function<void(bool)> arrivalWaitObserver_;
};

} // namespace ke
