// The interface language (Chinese or English, chosen once at start from the host's system language) and
// the named texts of "localization.xml": elements "TextBlock" with children "name", "ch" and "en".
#pragma once

#include "io/SAXParser.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum LOCALIZATION_KIND {
    LOCALIZATION_CH = 0,
    LOCALIZATION_EN = 1,
};

// One named text in both languages. A field the file did not supply is null.
struct LOC_STRUCT {
    std::unique_ptr<std::string> name;
    std::unique_ptr<std::string> ch;
    std::unique_ptr<std::string> en;
};

class LocalizationReader : public ke::SAXDelegator {
public:
    static LocalizationReader* getInstance();

    // A reader of its own (tests); the game uses the singleton.
    LocalizationReader();
    ~LocalizationReader() override;
    LocalizationReader(const LocalizationReader&) = delete;
    LocalizationReader& operator=(const LocalizationReader&) = delete;

    // Asks the host whether the system language is Chinese, sets `language`, reads "localization.xml".
    void init();

    // The text of `name` in the current language, or nullptr. The pointer stays valid for the reader's life.
    const char* readerFromLocalizationXML(const char* name);
    // The text of `name` in `kind`; nullptr when no entry has the key, the entry lacks that language,
    // or `kind` is neither LOCALIZATION_CH nor LOCALIZATION_EN.
    const char* readerFromLocalizationXML(const char* name, int kind);

    // Parses a document into the entries (appending). False when it is missing or not well-formed (logged);
    // a document that is not well-formed adds no entry at all, not even those read before the error.
    bool readFile(const std::string& filename);
    bool readData(const char* data, size_t length, const std::string& sourceName = "<memory>");

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, int len) override;

    LOCALIZATION_KIND language = LOCALIZATION_EN;
    std::vector<std::unique_ptr<LOC_STRUCT>> entries;
    std::unique_ptr<std::string> currentStartElement;

private:
    // The parser hands text over in pieces; one run of text between two tags is handled as one text.
    void flushText();
    std::string pendingText_;
};
