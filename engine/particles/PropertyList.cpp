// particles: the property-list dictionary reader.
#include "particles/PropertyList.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "io/SAXParser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ke {

namespace {

// Gathers the direct children of the first dict into the caller's map, tracking position by depth
// alone. In a document of plist, dict, key the depths are 1, 2 and 3, so dictDepth_ becomes 2 and
// only elements closing at depth 3 are read as keys or values.
class PlistDelegate : public SAXDelegator {
public:
    explicit PlistDelegate(std::map<std::string, PropertyList::Value>& out) : out_(out) {}

    void startElement(void*, const char* name, const char**) override {
        ++depth_;
        // Text belongs to the element opened last, so whitespace between siblings never leaks into
        // the next value.
        text_.clear();
        if (skipDepth_ > 0) {
            return;
        }
        if (std::strcmp(name, "dict") == 0) {
            if (dictDepth_ == 0) {
                dictDepth_ = depth_;
                sawDict_ = true;
                return;
            }
        }
        if (dictDepth_ != 0 && depth_ == dictDepth_ + 1 &&
            (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0)) {
            // Everything up to the end tag at this same depth is ignored. Dropping the key as well
            // keeps a following keyless value from being stored under the container's name.
            skipDepth_ = depth_; // a nested container: not ours
            key_.clear();
        }
    }

    void endElement(void*, const char* name) override {
        // The depth of the element being closed, matching what startElement saw after its
        // increment.
        const int depth = depth_--;
        if (skipDepth_ > 0) {
            if (depth == skipDepth_) {
                skipDepth_ = 0;
            }
            return;
        }
        if (dictDepth_ == 0 || depth != dictDepth_ + 1) {
            if (depth == dictDepth_) {
                // With -1 neither handler can match again: startElement takes a dict only at 0,
                // and a child would need depth 0, while open elements start at 1.
                dictDepth_ = -1; // the top dictionary is closed; ignore anything after it
            }
            return;
        }
        if (std::strcmp(name, "key") == 0) {
            key_ = trim(text_);
            return;
        }
        // A value with no key before it is dropped; each key serves one value, since it is cleared
        // after storing.
        if (key_.empty()) {
            return;
        }
        PropertyList::Value v;
        if (std::strcmp(name, "real") == 0) {
            v.type = PropertyList::Type::Real;
        } else if (std::strcmp(name, "integer") == 0) {
            v.type = PropertyList::Type::Integer;
        } else if (std::strcmp(name, "string") == 0) {
            v.type = PropertyList::Type::String;
        } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            v.type = PropertyList::Type::Boolean;
        } else if (std::strcmp(name, "data") == 0) {
            v.type = PropertyList::Type::Data;
        } else if (std::strcmp(name, "date") == 0) {
            v.type = PropertyList::Type::Date;
        }
        // Strings keep their surrounding whitespace; other types are trimmed so that getFloat can
        // insist on consuming the whole text.
        v.text = v.type == PropertyList::Type::String ? text_ : trim(text_);
        if (v.type == PropertyList::Type::Boolean) {
            v.text = std::strcmp(name, "true") == 0 ? "1" : "0";
        }
        // A repeated key overwrites the earlier value, so the last one wins.
        out_[key_] = v;
        key_.clear();
    }

    void textHandler(void*, const char* s, int len) override {
        if (skipDepth_ == 0 && len > 0) {
            // Appends because a SAX parser may deliver one element's text in several pieces.
            text_.append(s, static_cast<std::size_t>(len));
        }
    }

    bool sawDict() const { return sawDict_; }

private:
    static std::string trim(const std::string& s) {
        const std::size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) {
            return std::string();
        }
        const std::size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    std::map<std::string, PropertyList::Value>& out_;
    int depth_ = 0;
    int dictDepth_ = 0; // depth of the top dictionary; -1 once closed
    int skipDepth_ = 0;
    bool sawDict_ = false;
    std::string key_;
    std::string text_;
};

} // namespace

bool PropertyList::parse(const std::string& xml, const std::string& sourceName) {
    values_.clear();
    source_ = sourceName;
    PlistDelegate delegate(values_);
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&delegate);
    if (!parser.parse(xml.data(), xml.size(), sourceName)) {
        // The delegate writes straight into values_, so entries read before the error have to be
        // discarded.
        values_.clear();
        return false;
    }
    if (!delegate.sawDict()) {
        KE_LOG_ERROR("plist %s: no <dict> in the document", sourceName.c_str());
        return false;
    }
    return true;
}

bool PropertyList::load(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (files->fullPathForFilename(path).empty()) {
        KE_LOG_ERROR("plist %s: file not found", path.c_str());
        values_.clear();
        source_ = path;
        return false;
    }
    return parse(files->getStringFromFile(path), path);
}

float PropertyList::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return fallback;
    }
    const std::string& s = it->second.text;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be a finite number: "12" passes, while "12px" stops strtod at the "p"
    // and gives the fallback. errno is zeroed beforehand because strtod sets it on a range error
    // but never resets it.
    if (s.empty() || end == s.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        KE_LOG_WARN("plist %s: %s is \"%s\", not a number; using %g", source_.c_str(), key.c_str(), s.c_str(),
                    static_cast<double>(fallback));
        return fallback;
    }
    // Checked before narrowing, as converting an out-of-range double to float is undefined: 1e39
    // is fine as a double but exceeds the float maximum of about 3.4e38.
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        KE_LOG_WARN("plist %s: %s is %s, beyond the range of a float; using %g", source_.c_str(), key.c_str(),
                    s.c_str(), static_cast<double>(fallback));
        return fallback;
    }
    return static_cast<float>(v);
}

int PropertyList::getInt(const std::string& key, int fallback) const {
    const float v = getFloat(key, static_cast<float>(fallback));
    // The bounds sit inside the 32-bit int range of about ±2.147e9, so the rounded result fits the
    // cast.
    if (!(v > -2e9f && v < 2e9f)) {
        KE_LOG_WARN("plist %s: %s is %s, beyond the integer range; using %d", source_.c_str(), key.c_str(),
                    getString(key).c_str(), fallback);
        return fallback;
    }
    // Rounds to nearest with halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
    return static_cast<int>(std::lround(v));
}

std::string PropertyList::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    // Returns the stored text whatever its type, so a boolean reads as "1" or "0"; a key present
    // with empty text yields "", not the fallback.
    return it == values_.end() ? fallback : it->second.text;
}

} // namespace ke
