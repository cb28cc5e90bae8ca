// io: a SAX XML parser over expat. The delegate gets element starts (with attributes as a
// null-terminated name/value array), element ends and text, all in UTF-8.
//
// Documents are data, never programs: entity declarations (the way to billion-laughs expansion) are
// refused, external entities are never loaded, elements may nest at most kMaxDepth deep, an attribute
// value may hold at most kMaxAttributeBytes and a document at most kMaxDocumentBytes. A refused or
// malformed document stops the parse with one log line giving the source, line and column.
#pragma once

#include <cstddef>
#include <string>

namespace ke {

class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // Text may arrive in several pieces; `s` is not null-terminated.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class SAXParser {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxAttributeBytes = 64 * 1024;
    static constexpr std::size_t kMaxDocumentBytes = 32 * 1024 * 1024;

    SAXParser() = default;
    // Accepted for symmetry with other XML APIs; the parser always reads UTF-8 (or the document's own
    // declared encoding). Returns true.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { delegator_ = delegator; }

    // Parses a whole document. On malformed or refused XML logs
    // "XML error in <source> at line L, column C: <reason>" and returns false; the delegate has seen the
    // callbacks up to the error.
    bool parse(const char* data, size_t length, const std::string& sourceName = "<memory>");
    // Reads a content file (looked up through FileUtils) and parses it. A missing file is logged.
    bool parse(const std::string& filename);

private:
    SAXDelegator* delegator_ = nullptr;
};

} // namespace ke
