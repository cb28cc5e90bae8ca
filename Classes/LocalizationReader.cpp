/*
 * Loads named texts in two languages from an XML document and looks them up by name. The parser
 * calls back into this object: a start tag sets the current element and a "TextBlock" opens a new
 * entry, while text pieces collect in pendingText_. Each tag boundary runs flushText(), which
 * stores the collected text in the newest entry, in the field the current element names. Lookups
 * walk the entries in file order, so they give texts only after a document has been read.
 */
#include "LocalizationReader.h"

#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "io/FileUtils.h"

#include <cstring>

namespace {

bool isBlank(const std::string& text) {
    // An empty string has no character to reject and counts as blank.
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

LocalizationReader* LocalizationReader::getInstance() {
    static LocalizationReader* instance = new LocalizationReader();
    return instance;
}

LocalizationReader::LocalizationReader() = default;
LocalizationReader::~LocalizationReader() = default;

void LocalizationReader::init() {
    if (ThirdPartyManager::getInstance()->isSystemCH()) {
        ke::log("LocalizationReader ch");
        language = LOCALIZATION_CH;
    } else {
        ke::log("LocalizationReader en");
        language = LOCALIZATION_EN;
    }
    // Reading appends, so a second init() adds the texts again; lookups still find the first copy.
    readFile("localization.xml");
}

bool LocalizationReader::readFile(const std::string& filename) {
    std::string path = ke::FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) {
        ke::log("LocalizationReader: %s not found, no texts loaded", filename.c_str());
        return false;
    }
    std::string data = ke::FileUtils::getInstance()->getStringFromFile(path);
    return readData(data.data(), data.size(), path);
}

bool LocalizationReader::readData(const char* data, size_t length, const std::string& sourceName) {
    ke::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    pendingText_.clear();
    // Marks where this document's entries begin, so a failure can remove them and leave those of
    // earlier documents.
    const std::size_t entriesBefore = entries.size();
    bool ok = parser.parse(data, length, sourceName);
    if (!ok) {
        // A document cut short or broken anywhere keeps none of its texts: a text half read ("Good lu")
        // or an entry before the error would show as if the file were whole.
        pendingText_.clear();
        entries.resize(entriesBefore);
        ke::log("LocalizationReader: %s is not well-formed, none of its texts are used", sourceName.c_str());
        return false;
    }
    flushText();
    return true;
}

void LocalizationReader::startElement(void* /*ctx*/, const char* name, const char** /*atts*/) {
    // The pending text belongs to the element that was current before this tag, so it is stored
    // before the name changes.
    flushText();
    currentStartElement = std::make_unique<std::string>(name ? name : "");
    if (*currentStartElement == "TextBlock") {
        entries.push_back(std::make_unique<LOC_STRUCT>());
    }
}

void LocalizationReader::endElement(void* /*ctx*/, const char* /*name*/) {
    // The element name stays current: text that follows a closed element still belongs to it.
    flushText();
}

void LocalizationReader::textHandler(void* /*ctx*/, const char* s, int len) {
    if (s && len > 0) {
        // The piece is taken by its length and does not need a terminating zero.
        pendingText_.append(s, static_cast<size_t>(len));
    }
}

void LocalizationReader::flushText() {
    if (pendingText_.empty()) {
        return;
    }
    std::string text;
    // The swap empties the buffer ahead of every return below, so dropped text cannot run into the
    // next one.
    text.swap(pendingText_);
    // Line breaks and indentation between tags are layout of the file, not text.
    if (isBlank(text)) {
        return;
    }
    std::unique_ptr<std::string>* field = nullptr;
    // Fields belong to the latest "TextBlock"; text that comes before the first one has no entry
    // and is dropped.
    LOC_STRUCT* last = entries.empty() ? nullptr : entries.back().get();
    if (currentStartElement && *currentStartElement == "name") {
        field = last ? &last->name : nullptr;
    } else if (currentStartElement && *currentStartElement == "ch") {
        field = last ? &last->ch : nullptr;
    } else if (currentStartElement && *currentStartElement == "en") {
        field = last ? &last->en : nullptr;
    } else {
        // This branch also takes text in an element with some other name, not only the case of no
        // element.
        ke::log("currentStartElement is null");
        return;
    }
    if (field) {
        *field = std::make_unique<std::string>(std::move(text));
    }
}

const char* LocalizationReader::readerFromLocalizationXML(const char* name) {
    return readerFromLocalizationXML(name, language);
}

const char* LocalizationReader::readerFromLocalizationXML(const char* name, int kind) {
    if (!name) {
        return nullptr;
    }
    for (const auto& entry : entries) {
        if (!entry->name || *entry->name != name) {
            continue;
        }
        const std::unique_ptr<std::string>* text = nullptr;
        if (kind == LOCALIZATION_CH) {
            text = &entry->ch;
        } else if (kind == LOCALIZATION_EN) {
            text = &entry->en;
        }
        // The first entry with the name decides even when it lacks the language: neither a later
        // entry nor the other language is tried. The pointer leads into a string the entry owns
        // separately, so growth of the entries vector does not move it.
        return text && *text ? (*text)->c_str() : nullptr;
    }
    return nullptr;
}
