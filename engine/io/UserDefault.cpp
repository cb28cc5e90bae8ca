#include "io/UserDefault.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "io/SAXParser.h"

#include <cstring>

namespace ke {

namespace {

// <preferences><bool key="key_777">true</bool>...</preferences>
class PreferenceReader : public SAXDelegator {
public:
    explicit PreferenceReader(std::map<std::string, bool>& out) : out_(out) {}
    void startElement(void*, const char* name, const char** atts) override {
        inBool_ = std::strcmp(name, "bool") == 0;
        key_.clear();
        text_.clear();
        for (int i = 0; inBool_ && atts && atts[i]; i += 2) {
            if (std::strcmp(atts[i], "key") == 0) {
                key_ = atts[i + 1];
            }
        }
    }
    void endElement(void*, const char* name) override {
        if (inBool_ && std::strcmp(name, "bool") == 0 && !key_.empty()) {
            out_[key_] = text_ == "true";
        }
        inBool_ = false;
    }
    void textHandler(void*, const char* s, int len) override {
        if (inBool_) {
            text_.append(s, static_cast<size_t>(len));
        }
    }

private:
    std::map<std::string, bool>& out_;
    bool inBool_ = false;
    std::string key_;
    std::string text_;
};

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

void UserDefault::ensureLoaded() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    bools_.clear();
    std::string path = getFilePath();
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
        return; // no preferences saved yet
    }
    std::fclose(probe);
    PreferenceReader reader(bools_);
    SAXParser parser;
    parser.setDelegator(&reader);
    if (!parser.parse(path)) {
        KE_LOG_WARN("preferences in %s could not be read; starting from defaults", path.c_str());
    }
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    ensureLoaded();
    auto it = bools_.find(key);
    return it == bools_.end() ? defaultValue : it->second;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    ensureLoaded();
    bools_[key] = value;
    flush();
}

bool UserDefault::flush() {
    ensureLoaded();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n";
    for (const auto& [key, value] : bools_) {
        xml += "  <bool key=\"" + escapeXml(key) + "\">" + (value ? "true" : "false") + "</bool>\n";
    }
    xml += "</preferences>\n";
    return FileUtils::getInstance()->writeStringToFile(xml, getFilePath());
}

void UserDefault::reload() {
    loaded_ = false;
    bools_.clear();
}

} // namespace ke
