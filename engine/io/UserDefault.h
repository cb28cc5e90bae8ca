// io: the user-preference store. Booleans by key, kept in "UserDefault.xml" in the writable
// directory and written through on every change, so they survive a restart.
#pragma once

#include <map>
#include <string>

namespace ke {

class UserDefault {
public:
    static UserDefault* getInstance();

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    void setBoolForKey(const std::string& key, bool value);
    // Writes the store now (setBoolForKey already does).
    bool flush();

    std::string getFilePath() const;
    // Forgets what was read, so the next access reads the file again (after the writable path changed,
    // or to simulate a restart in tests).
    void reload();

private:
    UserDefault() = default;
    void ensureLoaded();

    bool loaded_ = false;
    std::map<std::string, bool> bools_;
};

} // namespace ke
