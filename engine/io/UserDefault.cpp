/*
 * Keeps preferences in two maps, fills them from an XML file on first use and writes the whole
 * file again when a setter stores a value. Getters and setters first call ensureLoaded, which
 * reads the text and has SAXParser drive PreferenceReader, and that puts entries into the maps.
 * Setters then call flush, which builds a new document from both maps. A failed load sets
 * unreadable_, which blocks flush until reload, so a partial set of entries cannot replace the
 * file.
 */
#include "io/UserDefault.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "io/SAXParser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace ke {

namespace {

// <preferences><bool key="key_777">true</bool><int key="spend_limit">20</int>...</preferences>
class PreferenceReader : public SAXDelegator {
public:
    // The reader writes straight into the store's maps, so entries completed before a parse error
    // stay there. It holds references and must not outlive them.
    PreferenceReader(std::map<std::string, bool>& bools, std::map<std::string, int64_t>& integers,
                     std::string path)
        : bools_(bools), integers_(integers), path_(std::move(path)) {}
    // The root element's name ("" before the first element).
    const std::string& root() const { return root_; }
    void startElement(void*, const char* name, const char** atts) override {
        // Only the first element sets the root name; ensureLoaded compares it after the parse to
        // turn down other documents.
        if (root_.empty()) {
            root_ = name;
        }
        // Other elements, the root among them, give None, so their attributes and text are
        // ignored.
        entry_ = std::strcmp(name, "bool") == 0  ? Entry::Bool
                 : std::strcmp(name, "int") == 0 ? Entry::Integer
                                                 : Entry::None;
        key_.clear();
        text_.clear();
        // Names and values alternate up to a null, hence the step of two. An entry without a key
        // leaves key_ empty and is dropped at its end tag.
        for (int i = 0; entry_ != Entry::None && atts && atts[i]; i += 2) {
            if (std::strcmp(atts[i], "key") == 0) {
                key_ = atts[i + 1];
            }
        }
    }
    void endElement(void*, const char* name) override {
        if (entry_ == Entry::Bool && std::strcmp(name, "bool") == 0 && !key_.empty()) {
            // Only the exact text "true" is true; anything else, even with a space around it,
            // reads as false. When a key is repeated, the last entry wins.
            bools_[key_] = text_ == "true";
        } else if (entry_ == Entry::Integer && std::strcmp(name, "int") == 0 && !key_.empty()) {
            // strtoll reports overflow through errno alone and does not reset it, so it is cleared
            // first.
            errno = 0;
            char* end = nullptr;
            long long value = std::strtoll(text_.c_str(), &end, 10);
            // "20" is accepted, while "20x" stops at the x and is refused. Empty text needs its
            // own test, because end then already points at the terminator.
            if (text_.empty() || *end != '\0' || errno == ERANGE) {
                KE_LOG_WARN("preferences in %s: \"%s\" is no whole number (\"%.40s\"); it reads as unset",
                            path_.c_str(), key_.c_str(), text_.c_str());
            } else {
                integers_[key_] = value;
            }
        }
        // Stops the line breaks and indentation between entries from being collected as text.
        entry_ = Entry::None;
    }
    void textHandler(void*, const char* s, int len) override {
        if (entry_ != Entry::None) {
            // Pieces are joined, so "2" followed by "0" is read as "20" at the end tag.
            text_.append(s, static_cast<size_t>(len));
        }
    }

private:
    enum class Entry { None, Bool, Integer };
    std::map<std::string, bool>& bools_;
    std::map<std::string, int64_t>& integers_;
    std::string path_;
    std::string root_;
    Entry entry_ = Entry::None;
    std::string key_;
    std::string text_;
};

// Works one character at a time on the input, so the ampersand of an escape just written is not
// escaped again. The apostrophe needs no escape because flush puts keys in double quotes.
std::string escapeXml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault* instance = new UserDefault();
    return instance;
}

std::string UserDefault::getFilePath() const {
    return FileUtils::getInstance()->getWritablePath() + "UserDefault.xml";
}

namespace {

// Reads the whole file. False with the reason when it is there but cannot be read; a missing file reads as
// empty.
bool readPreferenceFile(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    struct stat st {};
    // stat comes first because only a missing file may pass as an empty store. Any other failure,
    // such as denied access, must block later writes.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return true; // no preferences saved yet
        }
        why = std::strerror(errno);
        return false;
    }
    // On Linux fopen can open a folder for reading, and opening a pipe could block, so both are
    // turned away beforehand.
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    bool failed = std::ferror(f) != 0;
    // Saved now because fclose may change errno.
    int error = errno;
    std::fclose(f);
    if (failed) {
        why = std::strerror(error);
        return false;
    }
    return true;
}

} // namespace

void UserDefault::ensureLoaded() {
    if (loaded_) {
        return;
    }
    // Set before the read, so a failed load is not tried, or logged, again on each access; only
    // reload allows another attempt.
    loaded_ = true;
    unreadable_ = false;
    refusalLogged_ = false;
    bools_.clear();
    integers_.clear();
    std::string path = getFilePath();
    std::string text;
    std::string why;
    if (!readPreferenceFile(path, text, why)) {
        unreadable_ = true;
    } else if (text.empty()) {
        return; // nothing saved yet
    } else {
        PreferenceReader reader(bools_, integers_, path);
        SAXParser parser;
        parser.setDelegator(&reader);
        // In a file cut off after two complete entries, those two are kept, but the parse fails
        // and the store becomes read-only on disk.
        if (!parser.parse(text.data(), text.size(), path)) {
            unreadable_ = true;
            why = "not well-formed XML, see the XML error";
        } else if (reader.root() != "preferences") {
            unreadable_ = true;
            why = "its root element is <" + reader.root() + ">, not <preferences>";
        }
    }
    if (unreadable_) {
        KE_LOG_ERROR("preferences in %s could not be read (%s): %zu read, the rest are defaults; the file is "
                     "left as it is",
                     path.c_str(), why.c_str(), bools_.size() + integers_.size());
    }
}

// Loads first, since the flag means nothing until the file has been tried.
bool UserDefault::isWritable() {
    ensureLoaded();
    return !unreadable_;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    ensureLoaded();
    auto it = bools_.find(key);
    return it == bools_.end() ? defaultValue : it->second;
}

// Writes the file even when the value is unchanged. The result of flush is dropped: if the write
// fails, the new value still holds in memory.
void UserDefault::setBoolForKey(const std::string& key, bool value) {
    ensureLoaded();
    bools_[key] = value;
    flush();
}

int64_t UserDefault::getIntegerForKey(const std::string& key, int64_t defaultValue) {
    ensureLoaded();
    auto it = integers_.find(key);
    return it == integers_.end() ? defaultValue : it->second;
}

void UserDefault::setIntegerForKey(const std::string& key, int64_t value) {
    ensureLoaded();
    integers_[key] = value;
    flush();
}

void UserDefault::setIntegersForKeys(std::initializer_list<std::pair<const char*, int64_t>> values) {
    ensureLoaded();
    bool changed = false;
    for (const auto& [key, value] : values) {
        auto it = integers_.find(key);
        // An absent key counts as a change even if its new value is 0, so it gets an entry and
        // later reads no longer fall back to their default.
        if (it == integers_.end() || it->second != value) {
            integers_[key] = value;
            changed = true;
        }
    }
    if (changed) {
        flush();
    }
}

bool UserDefault::flush() {
    ensureLoaded();
    if (unreadable_) {
        if (!refusalLogged_) {
            refusalLogged_ = true;
            KE_LOG_ERROR("preferences not saved: %s could not be read at start and is left as it is; changes "
                         "are kept until the game ends",
                         getFilePath().c_str());
        }
        return false;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n";
    // The maps are sorted by key, so the same contents give the same text whatever order they were
    // set in.
    for (const auto& [key, value] : bools_) {
        xml += "  <bool key=\"" + escapeXml(key) + "\">" + (value ? "true" : "false") + "</bool>\n";
    }
    for (const auto& [key, value] : integers_) {
        xml += "  <int key=\"" + escapeXml(key) + "\">" + std::to_string(value) + "</int>\n";
    }
    xml += "</preferences>\n";
    // The document replaces the old file as a whole, so elements the reader did not take in are
    // not carried over.
    return FileUtils::getInstance()->writeStringToFile(xml, getFilePath());
}

// Reads nothing itself. Changes that flush could not save exist only in these maps and are lost
// here.
void UserDefault::reload() {
    loaded_ = false;
    unreadable_ = false;
    refusalLogged_ = false;
    bools_.clear();
    integers_.clear();
}

} // namespace ke
