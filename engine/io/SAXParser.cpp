/*
 * Feeds a whole in-memory document to expat and forwards its events to the delegate. Each parse()
 * puts a ParseContext on its stack, and expat passes it to the static handlers as user data. A
 * handler that meets a broken limit records the reason through refuse() and stops expat, so
 * refusals and syntax errors leave by the same failure path in parse().
 */
#include "io/SAXParser.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <expat.h>

#include <cstring>
#include <limits>

namespace ke {

namespace {

struct ParseContext {
    XML_Parser parser;
    SAXDelegator* delegator;
    SAXParser* owner;
    int depth = 0;
    std::string refusal; // why the parse was stopped, if we stopped it
};

void refuse(ParseContext* ctx, std::string reason) {
    // Only the first reason is kept, since expat may still deliver some callbacks after a stop.
    // XML_FALSE makes the stop final rather than a pause that can be resumed.
    if (ctx->refusal.empty()) {
        ctx->refusal = std::move(reason);
        XML_StopParser(ctx->parser, XML_FALSE);
    }
}

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** atts) {
    auto* ctx = static_cast<ParseContext*>(userData);
    // The root counts as level 1, so level 256 is accepted and level 257 refused. onEnd() lowers
    // the count again, so siblings do not add up.
    if (++ctx->depth > SAXParser::kMaxDepth) {
        refuse(ctx, "elements nested deeper than " + std::to_string(SAXParser::kMaxDepth) + " levels");
        return;
    }
    // Names and values alternate, hence the step of two. All values are checked before the
    // delegate hears of the element; 65536 bytes pass, 65537 do not.
    for (int i = 0; atts && atts[i]; i += 2) {
        if (std::strlen(atts[i + 1]) > SAXParser::kMaxAttributeBytes) {
            refuse(ctx, std::string("attribute '") + atts[i] + "' longer than " +
                            std::to_string(SAXParser::kMaxAttributeBytes) + " bytes");
            return;
        }
    }
    ctx->delegator->startElement(ctx->owner, name, atts);
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
    auto* ctx = static_cast<ParseContext*>(userData);
    --ctx->depth;
    ctx->delegator->endElement(ctx->owner, name);
}

void XMLCALL onText(void* userData, const XML_Char* s, int len) {
    auto* ctx = static_cast<ParseContext*>(userData);
    ctx->delegator->textHandler(ctx->owner, s, len);
}

// Expat calls this for general and parameter entities alike, and the first declaration ends the
// parse before its entity can be used in the content.
void XMLCALL onEntityDeclaration(void* userData, const XML_Char* name, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    auto* ctx = static_cast<ParseContext*>(userData);
    refuse(ctx, std::string("entity declarations are not accepted ('") + (name ? name : "") + "')");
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
    // The int limit guards the cast in the XML_Parse call, which takes its length as an int.
    if (length > kMaxDocumentBytes || length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        KE_LOG_ERROR("XML error in %s: document too large (%zu bytes, at most %zu)", sourceName.c_str(),
                     length, kMaxDocumentBytes);
        return false;
    }
    // Naming an encoding here overrides the one in the document's XML declaration.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        KE_LOG_ERROR("XML error in %s: out of memory", sourceName.c_str());
        return false;
    }
    ParseContext ctx{parser, delegator_, this, 0, std::string()};
    XML_SetUserData(parser, &ctx);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetEntityDeclHandler(parser, onEntityDeclaration);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_TRUE marks this as the last piece, so an empty document or an unclosed element is an
    // error rather than a wait for more input.
    bool ok = XML_Parse(parser, data, static_cast<int>(length), XML_TRUE) == XML_STATUS_OK;
    if (!ok) {
        // The position and error code belong to the parser, so they are read before it is freed.
        // After a refusal expat reports only an abort, so our own reason is printed instead.
        KE_LOG_ERROR("XML error in %s at line %lu, column %lu: %s", sourceName.c_str(),
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                     static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)),
                     ctx.refusal.empty() ? XML_ErrorString(XML_GetErrorCode(parser)) : ctx.refusal.c_str());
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
    // The resolved path serves as the source name, so log lines show which search path supplied
    // the file.
    return parse(data.data(), data.size(), path);
}

} // namespace ke
