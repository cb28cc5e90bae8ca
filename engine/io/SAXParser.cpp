#include "io/SAXParser.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <expat.h>
#include <limits>

namespace ke {

namespace {

struct ParseContext {
    SAXDelegator* delegator;
    SAXParser* parser;
};

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** atts) {
    auto* ctx = static_cast<ParseContext*>(userData);
    ctx->delegator->startElement(ctx->parser, name, atts);
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
    auto* ctx = static_cast<ParseContext*>(userData);
    ctx->delegator->endElement(ctx->parser, name);
}

void XMLCALL onText(void* userData, const XML_Char* s, int len) {
    auto* ctx = static_cast<ParseContext*>(userData);
    ctx->delegator->textHandler(ctx->parser, s, len);
}

} // namespace

bool SAXParser::init(const char* /*encoding*/) {
    return true;
}

bool SAXParser::parse(const char* data, size_t length, const std::string& sourceName) {
    if (!delegator_) {
        KE_LOG_ERROR("XML error in %s: no delegate set", sourceName.c_str());
        return false;
    }
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        KE_LOG_ERROR("XML error in %s: document too large", sourceName.c_str());
        return false;
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        KE_LOG_ERROR("XML error in %s: out of memory", sourceName.c_str());
        return false;
    }
    ParseContext ctx{delegator_, this};
    XML_SetUserData(parser, &ctx);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    bool ok = XML_Parse(parser, data, static_cast<int>(length), XML_TRUE) == XML_STATUS_OK;
    if (!ok) {
        KE_LOG_ERROR("XML error in %s at line %lu, column %lu: %s", sourceName.c_str(),
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                     static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)),
                     XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    return ok;
}

bool SAXParser::parse(const std::string& filename) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) {
        KE_LOG_ERROR("XML error: file %s not found", filename.c_str());
        return false;
    }
    std::string data = FileUtils::getInstance()->getStringFromFile(path);
    return parse(data.data(), data.size(), path);
}

} // namespace ke
