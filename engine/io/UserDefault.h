// io: the user-preference store. Booleans and whole numbers by key, kept in "UserDefault.xml" in the
// writable directory and written through on every change, so they survive a restart. A boolean and a number
// may share a key; each kind has its own entries.
//
// A file that is there but cannot be read as preferences (unreadable, malformed, cut short, or some other
// document) is never overwritten: it is logged once with its path and the reason, the store keeps what it
// could read (else the defaults) in memory, and changes stay in memory, the first refused write logged.
// A missing or empty file is a store with nothing saved yet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace ke {

class UserDefault {
public:
    static UserDefault* getInstance();

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    void setBoolForKey(const std::string& key, bool value);
    // Numbers are 64-bit; an entry whose text is no whole number in range reads as missing (logged once,
    // when the file is read).
    int64_t getIntegerForKey(const std::string& key, int64_t defaultValue = 0);
    void setIntegerForKey(const std::string& key, int64_t value);
    // Several numbers at once, written in one go; nothing is written when none of them changes.
    void setIntegersForKeys(std::initializer_list<std::pair<const char*, int64_t>> values);
    // Writes the store now (setBoolForKey already does). False when it cannot be written, or must not be
    // because the file on disk could not be read.
    bool flush();
    // Whether the store may write its file: false while the file on disk could not be read.
    bool isWritable();

    std::string getFilePath() const;
    // Forgets what was read, so the next access reads the file again (after the writable path changed,
    // or to simulate a restart in tests).
    void reload();

private:
    UserDefault() = default;
    void ensureLoaded();

    bool loaded_ = false;
    bool unreadable_ = false;    // the file on disk could not be read: it must stay as it is
    bool refusalLogged_ = false; // the first refused write has been logged
    std::map<std::string, bool> bools_;
    std::map<std::string, int64_t> integers_;
};

} // namespace ke
