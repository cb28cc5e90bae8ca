/*
 * Turns a JSON layout document into a tree of scene nodes, a timeline, or a root node that already
 * runs its timeline. The text is parsed under a nesting limit and must hold an object; Reader then
 * walks "root" recursively, and for each node the reader of its type runs first, the common fields
 * follow, and the children are attached last. A fault in the document as a whole is logged as an
 * error and gives null or false, while a bad field, track or key is logged as a warning and
 * dropped so the rest still loads. The timeline is read separately from the node tree and keeps
 * its targets as text.
 */
#include "layout/CSBLoader.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "particles/ParticleSystem.h"
#include "render/ClippingNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "scene/Scene.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

namespace ke {

namespace {

using json = nlohmann::json;

// --- reading the document
// -----------------------------------------------------------------------------------

void lineAndColumn(const std::string& text, std::size_t byte, std::size_t& line, std::size_t& column) {
    line = 1;
    column = 1;
    // On a document that is cut short the parser can report a position past the last character, so
    // the offset is clamped before the text is indexed.
    std::size_t end = std::min(byte, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// The JSON library's reason without its "[json.exception.<kind>.<id>] " prefix, and for a parse error
// without its own "parse error at line ..., column ...: " either (we give the position ourselves).
std::string exceptionReason(const std::string& what, bool parseError) {
    std::string reason = what;
    if (!reason.empty() && reason[0] == '[') {
        std::size_t close = reason.find("] ");
        if (close != std::string::npos) {
            reason = reason.substr(close + 2);
        }
    }
    if (parseError) {
        // Only the first ": " is cut at, so colons further on in the library's explanation are
        // kept.
        std::size_t colon = reason.find(": ");
        if (colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
    }
    return reason;
}

// True only when the text is valid JSON, within the nesting limit, and an object at the top. The
// source is used for log lines only. On false the content of out is not meant to be used, and the
// callers drop it.
bool parseDocument(const std::string& text, const std::string& source, json& out) {
    // Nesting is counted while parsing (the parser itself keeps its own stack on the heap): a document
    // nested deeper than the limit is refused before anything walks it recursively.
    int deepest = 0;
    // A callback that returns false only makes the parser discard values; parsing goes on and ends
    // without an exception. This flag is what tells a refused document from a complete one
    // afterwards.
    bool tooDeep = false;
    json::parser_callback_t limitDepth = [&](int depth, json::parse_event_t event, json&) {
        // An opening bracket is reported with the number of containers already open, so one is
        // added: the outermost object arrives with depth 0 and counts as level 1.
        if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
            deepest = std::max(deepest, depth + 1);
            if (depth + 1 > CSBLoader::kMaxJsonDepth) {
                tooDeep = true;
            }
        }
        return !tooDeep; // past the limit nothing more is kept
    };
    try {
        out = json::parse(text, limitDepth);
    } catch (const json::parse_error& e) {
        std::size_t line = 0, column = 0;
        // e.byte counts from 1 and points at the character that stopped the parser.
        lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
        KE_LOG_ERROR("CSBLoader: %s: malformed JSON at line %zu, column %zu: %s", source.c_str(), line,
                     column, exceptionReason(e.what(), true).c_str());
        return false;
    } catch (const json::out_of_range& e) {
        // A number beyond the range of a double ("1e400"): the message quotes it; find it for the position.
        std::string reason = exceptionReason(e.what(), false);
        // The number stands between the first two apostrophes of the message, as in "number
        // overflow parsing '1e400'". Its text is then searched for in the document, and the first
        // place where it occurs gives the position. Without both quotes, or without a match, the
        // error is logged with no position.
        std::size_t open = reason.find('\'');
        std::size_t close = open == std::string::npos ? std::string::npos : reason.find('\'', open + 1);
        std::size_t at = close == std::string::npos ? std::string::npos
                                                    : text.find(reason.substr(open + 1, close - open - 1));
        if (at != std::string::npos) {
            std::size_t line = 0, column = 0;
            lineAndColumn(text, at, line, column);
            KE_LOG_ERROR("CSBLoader: %s: malformed JSON at line %zu, column %zu: %s", source.c_str(), line,
                         column, reason.c_str());
        } else {
            KE_LOG_ERROR("CSBLoader: %s: malformed JSON: %s", source.c_str(), reason.c_str());
        }
        return false;
    } catch (const std::exception& e) {
        KE_LOG_ERROR("CSBLoader: %s: malformed JSON: %s", source.c_str(),
                     exceptionReason(e.what(), false).c_str());
        return false;
    }
    // The parse itself succeeded here, but with the deep parts left out. Such a document must not
    // pass as a smaller valid one, so the remainder is dropped and the load fails.
    if (tooDeep) {
        KE_LOG_ERROR("CSBLoader: %s: JSON nested deeper than %d levels (arrays and objects); not loaded",
                     source.c_str(), CSBLoader::kMaxJsonDepth);
        out = json();
        return false;
    }
    // A bare array, number or string is valid JSON and gets this far, but the readers look up
    // "root" and "timeline" as members of an object.
    if (!out.is_object()) {
        KE_LOG_ERROR("CSBLoader: %s: not a layout: the file must hold a JSON object with a \"root\" node",
                     source.c_str());
        return false;
    }
    return true;
}

// Resolves the name through FileUtils, reads the text and parses it. Log lines carry the name as
// the caller gave it. A null or empty name is refused first, which is why callers may turn path
// into a std::string once this has returned true.
bool loadDocument(const char* path, json& out) {
    if (!path || !*path) {
        KE_LOG_ERROR("CSBLoader: no layout file name given");
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    if (full.empty()) {
        KE_LOG_ERROR("CSBLoader: %s: layout file not found", path);
        return false;
    }
    std::string text = files->getStringFromFile(full);
    // An empty string stands both for a file that could not be read and for one with no content;
    // either way there is no layout, so the two share one message, which adds the resolved path.
    if (text.empty()) {
        KE_LOG_ERROR("CSBLoader: %s: layout file is empty or unreadable (%s)", path, full.c_str());
        return false;
    }
    return parseDocument(text, path, out);
}

// --- numbers of the document, checked before they are narrowed
// ---------------------------------------------

// A number that fits a float (JSON numbers are doubles or 64-bit integers).
bool toFloat(const json& v, float& out) {
    // Integers count as numbers too, so 3 and 3.0 are both accepted; a string such as "3" is not.
    if (!v.is_number()) {
        return false;
    }
    double d = v.get<double>();
    // The range is checked on the double, because converting a value that float cannot represent
    // is undefined. 1e39 is a valid double but lies above the float maximum of about 3.4e38 and is
    // refused.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

// A whole number in lo ... hi (a 64-bit unsigned value above the signed range never is).
bool toInteger(const json& v, long long lo, long long hi, long long& out) {
    // The library stores non-negative integers as unsigned and also reports them as integers, so
    // the unsigned case has to be tested first. A number written with a fraction, even 5.0, is
    // stored as floating point and is refused below.
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        // Read as a signed value, 9223372036854775808 would turn negative and could then slip
        // under an upper limit.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            return false;
        }
        out = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        out = v.get<long long>();
    } else {
        return false;
    }
    // out holds the value even when it lies outside the limits, so callers pass a local variable
    // and use it only on true.
    return out >= lo && out <= hi;
}

// --- building nodes
// -----------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Only a missing "root" or one that is not an object gives null. Everything below it degrades
    // to a plain Node or is skipped. The empty path tells build() that this is the root, which
    // counts as depth 1.
    Node* buildRoot(const json& doc) {
        auto it = doc.find("root");
        if (it == doc.end()) {
            KE_LOG_ERROR("CSBLoader: %s: no \"root\" node", source_.c_str());
            return nullptr;
        }
        if (!it->is_object()) {
            KE_LOG_ERROR("CSBLoader: %s: \"root\" must be a node object", source_.c_str());
            return nullptr;
        }
        return build(*it, "", 1);
    }

    // Static and public because timeline keys are read without a Reader and need the same colour
    // forms. out is written only once the whole value has been accepted.
    static bool parseColor(const json& v, Color4B& out) {
        if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // The fourth entry stays 255 when only three channels are given, so [r, g, b] is
            // opaque.
            uint8_t c[4] = {255, 255, 255, 255};
            for (std::size_t i = 0; i < v.size(); ++i) {
                long long channel = 0;
                if (!toInteger(v[i], 0, 255, channel)) {
                    return false;
                }
                c[i] = static_cast<uint8_t>(channel);
            }
            out = Color4B(c[0], c[1], c[2], c[3]);
            return true;
        }
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            // The length test comes first, so an empty string never reaches s[0]. The digits are
            // checked here because strtoul would also take a sign, spaces or a "0x" prefix, and
            // would stop silently at the first wrong character.
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
                s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
                return false;
            }
            // Eight hex digits fit the 32 bits that unsigned long has at least. The casts below
            // keep the low byte of each shift: "#FF8000" gives 0xFF8000, from which come red 255,
            // green 128 and blue 0.
            unsigned long value = std::strtoul(s.c_str() + 1, nullptr, 16);
            if (s.size() == 7) {
                out = Color4B(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value), 255);
            } else {
                // With nine characters the alpha is in the lowest byte, so each colour channel
                // lies eight bits higher than in the short form: "#FF800040" has red at bit 24 and
                // alpha 64.
                out = Color4B(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
            }
            return true;
        }
        return false;
    }

private:
    // --- value helpers: each logs a value of the wrong kind and leaves `out` alone
    // ---------------------------

    void bad(const std::string& path, const char* field, const char* expected) const {
        KE_LOG_WARN("CSBLoader: %s: node '%s': field '%s' %s; ignored", source_.c_str(), path.c_str(), field,
                    expected);
    }

    // An explicit null is treated like an absent field: no warning, and the default stays. The
    // pointer refers into the parsed document and is valid only as long as that lives unchanged.
    static const json* find(const json& j, const char* field) {
        auto it = j.find(field);
        return it == j.end() || it->is_null() ? nullptr : &*it;
    }

    // False covers both an absent field and a refused one. Callers therefore load out with the
    // default beforehand and call a setter only on true, which leaves the node's own default in
    // place otherwise.
    bool number(const json& j, const char* field, float& out, const std::string& path) const {
        const json* v = find(j, field);
        if (!v) {
            return false;
        }
        if (!v->is_number()) {
            bad(path, field, "must be a number");
            return false;
        }
        if (!toFloat(*v, out)) {
            bad(path, field, "must be a finite number");
            return false;
        }
        return true;
    }

    bool integer(const json& j, const char* field, int& out, const std::string& path) const {
        const json* v = find(j, field);
        if (!v) {
            return false;
        }
        long long value = 0;
        // A value with a fraction, or one outside the range of int, is refused, not rounded or
        // cut.
        if (!toInteger(*v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value)) {
            bad(path, field, "must be an integer");
            return false;
        }
        out = static_cast<int>(value);
        return true;
    }

    bool boolean(const json& j, const char* field, bool& out, const std::string& path) const {
        const json* v = find(j, field);
        if (!v) {
            return false;
        }
        if (!v->is_boolean()) {
            bad(path, field, "must be true or false");
            return false;
        }
        out = v->get<bool>();
        return true;
    }

    bool string(const json& j, const char* field, std::string& out, const std::string& path) const {
        const json* v = find(j, field);
        if (!v) {
            return false;
        }
        if (!v->is_string()) {
            bad(path, field, "must be a string");
            return false;
        }
        out = v->get<std::string>();
        return true;
    }

    // [x, y]; with `single` a lone number stands for both.
    bool pair(const json& j, const char* field, Vec2& out, const std::string& path,
              bool single = false) const {
        const json* v = find(j, field);
        if (!v) {
            return false;
        }
        // Both halves are read into locals, so a half-valid pair such as [3, "a"] does not leave a
        // changed x in out.
        float x = 0.f, y = 0.f;
        // With "scale": 2 the result is (2, 2). A failed attempt is not reported yet, since the
        // value may still be an array.
        if (single && toFloat(*v, x)) {
            out = Vec2(x, x);
            return true;
        }
        if (v->is_array() && v->size() == 2 && toFloat((*v)[0], x) && toFloat((*v)[1], y)) {
            out = Vec2(x, y);
            return true;
        }
        bad(path, field, single ? "must be a number or [x, y]" : "must be [x, y]");
        return false;
    }

    bool color(const json& j, const char* field, Color4B& out, const std::string& path) const {
        const json* v = find(j, field);
        if (!v) {
            return false;
        }
        if (parseColor(*v, out)) {
            return true;
        }
        bad(path, field, "must be [r, g, b], [r, g, b, a] (0 to 255) or \"#rrggbb\" / \"#rrggbbaa\"");
        return false;
    }

    // Builds the path that log lines use to point at a node. A node without a usable name is shown
    // by type and position: an unnamed Button at index 2 below "menu" becomes "menu/Button#2".
    std::string childPath(const std::string& parent, const json& j, std::size_t index) const {
        std::string own;
        auto it = j.find("name");
        if (it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            own = it->get<std::string>();
        } else {
            auto t = j.find("type");
            own = std::string(t != j.end() && t->is_string() ? t->get<std::string>() : "Node") + "#" +
                  std::to_string(index);
        }
        return parent.empty() ? own : parent + "/" + own;
    }

    // --- the text settings shared by labels, text widgets and text fields
    // -----------------------------------

    struct TextStyle {
        std::string text;
        std::string font;
        float fontSize = 24.f;
        Color4B color = Color4B::WHITE;
        TextHAlignment h = TextHAlignment::LEFT;
        TextVAlignment v = TextVAlignment::TOP;
        Vec2 dimensions;
        bool outline = false;
        Color4B outlineColor = Color4B::BLACK;
        int outlineWidth = 1;
        bool shadow = false;
        Color4B shadowColor = Color4B::BLACK;
        Vec2 shadowOffset = Vec2(2.f, -2.f);
    };

    // Missing and refused fields keep the defaults of TextStyle, so the result is complete in
    // every case. The node kinds use different parts of it: bitmap font labels ignore the font
    // size, the dimensions and the vertical alignment, and text fields ignore the dimensions, the
    // outline and the shadow.
    TextStyle readTextStyle(const json& j, const std::string& path) const {
        TextStyle s;
        string(j, "text", s.text, path);
        string(j, "font", s.font, path);
        number(j, "fontSize", s.fontSize, path);
        color(j, "textColor", s.color, path);
        pair(j, "dimensions", s.dimensions, path);
        std::string align;
        if (string(j, "align", align, path)) {
            if (align == "left") {
                s.h = TextHAlignment::LEFT;
            } else if (align == "center" || align == "centre") {
                s.h = TextHAlignment::CENTER;
            } else if (align == "right") {
                s.h = TextHAlignment::RIGHT;
            } else {
                bad(path, "align", "must be \"left\", \"center\" or \"right\"");
            }
        }
        // align can be reused because string() returns true only after overwriting it, so the
        // horizontal setting cannot be taken for the vertical one.
        if (string(j, "valign", align, path)) {
            if (align == "top") {
                s.v = TextVAlignment::TOP;
            } else if (align == "center" || align == "centre") {
                s.v = TextVAlignment::CENTER;
            } else if (align == "bottom") {
                s.v = TextVAlignment::BOTTOM;
            } else {
                bad(path, "valign", "must be \"top\", \"center\" or \"bottom\"");
            }
        }
        if (const json* o = find(j, "outline")) {
            if (o->is_object()) {
                // The presence of the object switches the outline on, so an empty {} gives one in
                // the default colour and width. The same holds for the shadow below.
                s.outline = true;
                // The suffix makes a warning name the inner object, for example node
                // 'menu/title.outline', field 'color'.
                color(*o, "color", s.outlineColor, path + ".outline");
                integer(*o, "width", s.outlineWidth, path + ".outline");
            } else {
                bad(path, "outline", "must be an object {\"color\", \"width\"}");
            }
        }
        if (const json* o = find(j, "shadow")) {
            if (o->is_object()) {
                s.shadow = true;
                color(*o, "color", s.shadowColor, path + ".shadow");
                pair(*o, "offset", s.shadowOffset, path + ".shadow");
            } else {
                bad(path, "shadow", "must be an object {\"color\", \"offset\"}");
            }
        }
        return s;
    }

    void styleLabel(Label* label, const TextStyle& s) const {
        label->setTextColor(s.color);
        // Outline and shadow are touched only when the document asks for them; otherwise the label
        // stays as it was created.
        if (s.outline) {
            label->enableOutline(s.outlineColor, s.outlineWidth);
        }
        if (s.shadow) {
            label->enableShadow(s.shadowColor, Size(s.shadowOffset.x, s.shadowOffset.y));
        }
    }

    // --- the node kinds: one function each reads the kind's own fields (the common ones follow in
    // applyCommon). `sizeFromContent` says the node's size comes from its image or text, not "size".
    // A new kind is one function and one line of kinds() below.
    // -----------------------------------------------------------------------------------------------

    struct Built {
        // Null means that the kind could not be built; build() then puts a plain Node in its
        // place.
        Node* node = nullptr;
        bool sizeFromContent = false;
    };
    using KindReader = Built (Reader::*)(const json& j, const std::string& path, int depth);
    // Ties the "type" text of the document to the member function that reads that kind. All of
    // them share one signature, so build() can call any entry in the same way, and a kind that
    // needs no path or depth leaves the parameter unnamed.
    struct Kind {
        const char* type;
        KindReader read;
    };

    static const Kind* findKind(const std::string& type) {
        // Built once and shared by all Readers, which works because the entries hold no state. The
        // match is exact, so "sprite" does not find "Sprite" and is handled as an unknown type.
        static const Kind kinds[] = {
            {"Node", &Reader::readNode},
            {"Layer", &Reader::readLayer},
            {"LayerColor", &Reader::readLayerColor},
            {"Sprite", &Reader::readSprite},
            {"Label", &Reader::readLabel},
            {"BMFontLabel", &Reader::readBMFontLabel},
            {"Text", &Reader::readText},
            {"TextField", &Reader::readTextField},
            {"Button", &Reader::readButton},
            {"ClippingNode", &Reader::readClippingNode},
            {"ParticleSystem", &Reader::readParticleSystem},
        };
        for (const Kind& kind : kinds) {
            if (type == kind.type) {
                return &kind;
            }
        }
        return nullptr;
    }

    Built readNode(const json&, const std::string&, int) { return {Node::create(), false}; }

    Built readLayer(const json&, const std::string&, int) { return {Layer::create(), false}; }

    Built readLayerColor(const json& j, const std::string& path, int) {
        Color4B c(0, 0, 0, 255);
        color(j, "color", c, path);
        // The alpha of the colour is the starting value and "opacity" replaces it when given:
        // "#ff000080" alone gives 128, and together with "opacity": 64 it gives 64.
        int alpha = c.a;
        if (integer(j, "opacity", alpha, path)) {
            // Clamped so that the cast to a byte cannot wrap; 300 would otherwise become 44.
            alpha = std::clamp(alpha, 0, 255);
        }
        return {LayerColor::create(Color4B(c.r, c.g, c.b, static_cast<uint8_t>(alpha))), false};
    }

    Built readSprite(const json& j, const std::string& path, int) {
        std::string image;
        Sprite* sprite = nullptr;
        bool sized = false;
        if (string(j, "image", image, path) && !image.empty()) {
            sprite = Sprite::create(image);
            // A sprite that was created without a texture is still used; only a null one is
            // replaced further down. In both cases sized stays false, so a "size" in the document
            // can give the sprite its extent.
            if (!sprite || !sprite->getTexture()) {
                KE_LOG_WARN("CSBLoader: %s: node '%s': image '%s' could not be loaded", source_.c_str(),
                            path.c_str(), image.c_str());
            } else {
                sized = true;
            }
        }
        if (!sprite) {
            // An image that is absent or failed to load still gives a Sprite, not a plain Node, so
            // flipping and blending below have an object to act on.
            sprite = Sprite::create();
        }
        bool flag = false;
        if (boolean(j, "flipX", flag, path)) {
            sprite->setFlippedX(flag);
        }
        if (boolean(j, "flipY", flag, path)) {
            sprite->setFlippedY(flag);
        }
        std::string blend;
        if (string(j, "blend", blend, path)) {
            if (blend == "additive") {
                sprite->setBlendMode(BlendMode::Additive);
            } else if (blend == "normal") {
                sprite->setBlendMode(BlendMode::Normal);
            } else {
                bad(path, "blend", "must be \"normal\" or \"additive\"");
            }
        }
        return {sprite, sized};
    }

    Built readLabel(const json& j, const std::string& path, int) {
        TextStyle s = readTextStyle(j, path);
        Label* label = Label::createWithSystemFont(s.text, s.font, s.fontSize,
                                                   Size(s.dimensions.x, s.dimensions.y), s.h, s.v);
        // The empty result lets build() fall back to a plain Node, so the position, the name and
        // the children of this entry are not lost.
        if (!label) {
            return {};
        }
        styleLabel(label, s);
        return {label, true};
    }

    // Here "font" names the bitmap font to load. A failure is logged because the fallback node
    // shows no text.
    Built readBMFontLabel(const json& j, const std::string& path, int) {
        TextStyle s = readTextStyle(j, path);
        Label* label = Label::createWithBMFont(s.font, s.text, s.h);
        if (!label) {
            KE_LOG_WARN("CSBLoader: %s: node '%s': bitmap font '%s' could not be loaded", source_.c_str(),
                        path.c_str(), s.font.c_str());
            return {};
        }
        styleLabel(label, s);
        return {label, true};
    }

    Built readText(const json& j, const std::string& path, int) {
        TextStyle s = readTextStyle(j, path);
        auto* text = ui::Text::create(s.text, s.font, s.fontSize);
        text->setTextHorizontalAlignment(s.h);
        text->setTextVerticalAlignment(s.v);
        // Without "dimensions", or with [0, 0], no text area is set and the widget keeps the one
        // it was created with.
        if (s.dimensions != Vec2::ZERO) {
            text->setTextAreaSize(Size(s.dimensions.x, s.dimensions.y));
        }
        text->setTextColor(s.color);
        if (s.outline) {
            text->enableOutline(s.outlineColor, s.outlineWidth);
        }
        if (s.shadow) {
            text->enableShadow(s.shadowColor, Size(s.shadowOffset.x, s.shadowOffset.y));
        }
        bool flag = false;
        if (boolean(j, "touchEnabled", flag, path)) {
            text->setTouchEnabled(flag);
        }
        // The true makes applyCommon read "size" without applying it; the area of a text widget is
        // given by "dimensions".
        return {text, true};
    }

    Built readTextField(const json& j, const std::string& path, int) {
        TextStyle s = readTextStyle(j, path);
        std::string placeholder;
        string(j, "placeholder", placeholder, path);
        auto* field = ui::TextField::create(placeholder, s.font, s.fontSize);
        Vec2 size;
        if (pair(j, "size", size, path)) {
            field->setContentSize(Size(size.x, size.y));
        }
        field->setTextHorizontalAlignment(s.h);
        field->setTextVerticalAlignment(s.v);
        field->setTextColor(s.color);
        Color4B pc;
        if (color(j, "placeholderColor", pc, path)) {
            field->setPlaceHolderColor(pc);
        }
        int maxLength = 0;
        if (integer(j, "maxLength", maxLength, path)) {
            // Zero and negative values switch the limit off: 12 enables it with length 12, while
            // -5 disables it and stores 0.
            field->setMaxLengthEnabled(maxLength > 0);
            field->setMaxLength(std::max(0, maxLength));
        }
        // The text goes in after the maximum length has been set, so the limit is already in place
        // when the field receives it.
        if (!s.text.empty()) {
            field->setString(s.text);
        }
        bool flag = true;
        if (boolean(j, "enabled", flag, path)) {
            field->setEnabled(flag);
        }
        return {field, false}; // "size" is its box
    }

    Built readButton(const json& j, const std::string& path, int) {
        auto* button = ui::Button::create();
        std::string normal, pressed, disabled;
        string(j, "normal", normal, path);
        string(j, "pressed", pressed, path);
        string(j, "disabled", disabled, path);
        // Called with all three names even when some are empty, so a button may give just the
        // images it has.
        button->loadTextures(normal, pressed, disabled);
        bool flag = true;
        if (boolean(j, "enabled", flag, path)) {
            button->setEnabled(flag);
        }
        if (boolean(j, "bright", flag, path)) {
            button->setBright(flag);
        }
        if (boolean(j, "touchEnabled", flag, path)) {
            button->setTouchEnabled(flag);
        }
        if (boolean(j, "swallow", flag, path)) {
            button->setSwallowTouches(flag);
        }
        float zoom = 0.f;
        if (number(j, "zoom", zoom, path)) {
            // Zero switches the press effect off and any other number switches it on, with that
            // number as the zoom scale. Without the field both settings stay as the button was
            // created.
            button->setPressedActionEnabled(zoom != 0.f);
            button->setZoomScale(zoom);
        }
        // With a normal image the button takes its size from it. Without one, "size" in the
        // document is applied.
        return {button, button->hasNormalImage()};
    }

    Built readClippingNode(const json& j, const std::string& path, int depth) {
        ClippingNode* clip = ClippingNode::create();
        // The stencil is a complete node description with its own type and children, so it goes
        // through build() like any child and counts as one level deeper. If it is missing,
        // malformed or too deep, no stencil is set and the clipping node is still built.
        if (const json* st = find(j, "stencil")) {
            if (!st->is_object()) {
                bad(path, "stencil", "must be a node object");
            } else if (depth >= CSBLoader::kMaxNodeDepth) {
                tooDeep(path);
            } else if (Node* stencil = build(*st, path + "/(stencil)", depth + 1)) {
                clip->setStencil(stencil);
            }
        }
        float threshold = 1.f;
        if (number(j, "alphaThreshold", threshold, path)) {
            clip->setAlphaThreshold(threshold);
        }
        bool inverted = false;
        if (boolean(j, "inverted", inverted, path)) {
            clip->setInverted(inverted);
        }
        return {clip, false};
    }

    Built readParticleSystem(const json& j, const std::string& path, int) {
        std::string file;
        // The kind cannot exist without its file, so an absent, non-string or empty name gives a
        // plain Node. That keeps the place in the tree, together with any children.
        if (!string(j, "file", file, path) || file.empty()) {
            KE_LOG_WARN("CSBLoader: %s: node '%s': a ParticleSystem needs a \"file\"; built as a plain Node",
                        source_.c_str(), path.c_str());
            return {Node::create(), false};
        }
        Node* particles = ParticleSystem::create(file);
        if (!particles) {
            KE_LOG_WARN(
                "CSBLoader: %s: node '%s': particle file '%s' could not be loaded; built as a plain Node",
                source_.c_str(), path.c_str(), file.c_str());
            return {Node::create(), false};
        }
        return {particles, false};
    }

    // --- one node and its subtree -------------------------------------------------------------------------

    void tooDeep(const std::string& path) {
        // A wide document can pass the limit on many branches, so only the first one is logged and
        // the others are cut without a message.
        if (!reportedDepth_) {
            reportedDepth_ = true;
            KE_LOG_WARN("CSBLoader: %s: node '%s': nodes nested deeper than %d levels; what lies below is "
                        "skipped",
                        source_.c_str(), path.c_str(), CSBLoader::kMaxNodeDepth);
        }
    }

    // `depth` counts nodes from the root (1).
    Node* build(const json& j, const std::string& path, int depth) {
        // An absent, null or non-string "type" gives a plain Node; only the non-string case is
        // logged.
        std::string type = "Node";
        if (const json* t = find(j, "type")) {
            if (t->is_string()) {
                type = t->get<std::string>();
            } else {
                bad(path.empty() ? "root" : path, "type", "must be a string");
            }
        }
        // The path is empty only for the root, which is shown under its own name or as "root".
        // Children build their paths on this one, so a log path starts at the root node.
        std::string here = path;
        if (here.empty()) {
            auto it = j.find("name");
            here = it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty()
                       ? it->get<std::string>()
                       : "root";
        }
        Built built;
        if (const Kind* kind = findKind(type)) {
            built = (this->*kind->read)(j, here, depth);
        } else {
            KE_LOG_WARN("CSBLoader: %s: node '%s': unknown node type '%s'; built as a plain Node",
                        source_.c_str(), here.c_str(), type.c_str());
        }
        // Reached both for an unknown type and for a kind that gave no node. Using a plain Node
        // here means that the common fields and the children below are still handled.
        if (!built.node) {
            built = {Node::create(), false};
        }
        Node* node = built.node;
        // Runs after the reader of the kind, so where both use a field, such as "opacity" on a
        // LayerColor, this is the later call.
        applyCommon(node, j, here, built.sizeFromContent);

        if (const json* children = find(j, "children")) {
            if (!children->is_array()) {
                bad(here, "children", "must be an array of nodes");
            } else if (!children->empty() && depth >= CSBLoader::kMaxNodeDepth) {
                // Nodes at depth kMaxNodeDepth are still built, but their children are not, which
                // bounds the recursion. An empty array loses nothing and so is not reported.
                tooDeep(here);
            } else {
                // The index counts skipped entries too, so a path such as "menu/Button#2" always
                // means the third entry of the array in the document.
                for (std::size_t i = 0; i < children->size(); ++i) {
                    const json& c = (*children)[i];
                    if (!c.is_object()) {
                        KE_LOG_WARN("CSBLoader: %s: node '%s': child %zu is not a node object; skipped",
                                    source_.c_str(), here.c_str(), i);
                        continue;
                    }
                    // The child comes back complete with its own subtree, and its "z" has already
                    // been set by applyCommon. Attaching it with that value keeps the draw order
                    // given in the document.
                    Node* child = build(c, childPath(here, c, i), depth + 1);
                    node->addChild(child, child->getLocalZOrder());
                }
            }
        }
        return node;
    }

    // Each setter is called only for a field that is present and valid, so whatever the node class
    // or the reader of the kind has set stays in force otherwise.
    void applyCommon(Node* node, const json& j, const std::string& path, bool sizeFromContent) {
        std::string name;
        if (string(j, "name", name, path)) {
            node->setName(name);
        }
        int tag = 0;
        if (integer(j, "tag", tag, path)) {
            node->setTag(tag);
        }
        Vec2 v;
        // A sprite or a label takes its size from its image or text; "size" is for the other nodes
        // (and for a sprite whose image is missing).
        if (pair(j, "size", v, path) && !sizeFromContent) {
            // A negative extent in either direction refuses the whole pair, so [100, -1] leaves
            // the width alone as well.
            if (v.x < 0.f || v.y < 0.f) {
                bad(path, "size", "must not be negative");
            } else {
                node->setContentSize(Size(v.x, v.y));
            }
        }
        if (pair(j, "anchor", v, path)) {
            node->setAnchorPoint(v);
        }
        if (pair(j, "position", v, path)) {
            node->setPosition(v);
        }
        if (pair(j, "scale", v, path, true)) {
            node->setScale(v.x, v.y);
        }
        // A lone number gives both axes the same angle: 30 sets 30 and 30, while [10, 20] sets 10
        // on x and 20 on y.
        if (pair(j, "rotation", v, path, true)) {
            node->setRotationSkewX(v.x);
            node->setRotationSkewY(v.y);
        }
        bool flag = true;
        if (boolean(j, "visible", flag, path)) {
            node->setVisible(flag);
        }
        int opacity = 255;
        if (integer(j, "opacity", opacity, path)) {
            // Refused, not clamped: a cast of 256 to a byte would give 0 and make the node
            // invisible.
            if (opacity < 0 || opacity > 255) {
                bad(path, "opacity", "must be 0 to 255");
            } else {
                node->setOpacity(static_cast<uint8_t>(opacity));
            }
        }
        Color4B c;
        if (color(j, "color", c, path)) {
            // An alpha in the colour is accepted but not used here; the node's transparency comes
            // from "opacity".
            node->setColor(Color3B(c.r, c.g, c.b));
        }
        if (boolean(j, "cascadeOpacity", flag, path)) {
            node->setCascadeOpacityEnabled(flag);
        }
        if (boolean(j, "cascadeColor", flag, path)) {
            node->setCascadeColorEnabled(flag);
        }
        if (boolean(j, "ignoreAnchor", flag, path)) {
            node->setIgnoreAnchorPointForPosition(flag);
        }
        int z = 0;
        if (integer(j, "z", z, path)) {
            node->setLocalZOrder(z);
        }
    }

    std::string source_;
    // Never cleared, so a Reader is meant for one document, as buildTree() uses it.
    bool reportedDepth_ = false;
};

// --- timelines
// ----------------------------------------------------------------------------------------------

constexpr long long kMaxFrames = 10000000; // about two days at 60 frames a second

// The match is exact and case-sensitive, and p is left unchanged when no name fits.
bool propertyByName(const std::string& s, TimelineTrack::Property& p) {
    static const std::pair<const char*, TimelineTrack::Property> kNames[] = {
        {"position", TimelineTrack::Property::Position}, {"scale", TimelineTrack::Property::Scale},
        {"rotation", TimelineTrack::Property::Rotation}, {"anchor", TimelineTrack::Property::Anchor},
        {"opacity", TimelineTrack::Property::Opacity},   {"color", TimelineTrack::Property::Color},
        {"visible", TimelineTrack::Property::Visible},   {"image", TimelineTrack::Property::Image},
    };
    for (const auto& [name, value] : kNames) {
        if (s == name) {
            p = value;
            return true;
        }
    }
    return false;
}

// On false e keeps its value, which lets a key with an unknown ease go on with its default.
bool easeByName(const std::string& s, TimelineKey::Ease& e) {
    static const std::pair<const char*, TimelineKey::Ease> kNames[] = {
        {"linear", TimelineKey::Ease::Linear}, {"step", TimelineKey::Ease::Step},
        {"in", TimelineKey::Ease::In},         {"out", TimelineKey::Ease::Out},
        {"inout", TimelineKey::Ease::InOut},
    };
    for (const auto& [name, value] : kNames) {
        if (s == name) {
            e = value;
            return true;
        }
    }
    return false;
}

// One key's value for a property; false with `why` when it has the wrong shape.
bool readKeyValue(TimelineTrack::Property p, const json& v, TimelineKey& key, const char*& why) {
    // A pair can fail at its second number after the first has been stored in the key, so on false
    // the key must be thrown away, as readTimeline() does. why is set before each check and means
    // something only on false.
    const auto num = toFloat;
    switch (p) {
    case TimelineTrack::Property::Position:
    case TimelineTrack::Property::Anchor:
        why = "must be [x, y]";
        return v.is_array() && v.size() == 2 && num(v[0], key.v[0]) && num(v[1], key.v[1]);
    case TimelineTrack::Property::Scale:
    case TimelineTrack::Property::Rotation:
        why = "must be a number or [x, y]";
        // A lone number fills both slots, so "value": 2 for a scale is stored as 2 and 2, the same
        // as [2, 2].
        if (num(v, key.v[0])) {
            key.v[1] = key.v[0];
            return true;
        }
        return v.is_array() && v.size() == 2 && num(v[0], key.v[0]) && num(v[1], key.v[1]);
    case TimelineTrack::Property::Opacity:
        why = "must be a number 0 to 255";
        // Fractions are allowed here, so 127.5 is a valid key, although the "opacity" field of a
        // node must be an integer.
        return num(v, key.v[0]) && key.v[0] >= 0.f && key.v[0] <= 255.f;
    case TimelineTrack::Property::Color: {
        why = "must be [r, g, b] (0 to 255) or \"#rrggbb\"";
        Color4B c;
        if (!Reader::parseColor(v, c)) {
            return false;
        }
        // The channels are stored as 0 to 255, not scaled to 1. A fourth channel passes parseColor
        // but is not kept.
        key.v[0] = c.r;
        key.v[1] = c.g;
        key.v[2] = c.b;
        return true;
    }
    case TimelineTrack::Property::Visible:
        why = "must be true or false";
        if (!v.is_boolean()) {
            return false;
        }
        key.flag = v.get<bool>();
        return true;
    case TimelineTrack::Property::Image:
        why = "must be an image path";
        if (!v.is_string()) {
            return false;
        }
        key.text = v.get<std::string>();
        return true;
    }
    // Each case above returns, so only a value outside the named properties gets here.
    return false;
}

// Never gives null: faults are logged and leave an empty or shorter timeline. Targets are not
// looked up here, so a name that matches no node passes without a message.
std::shared_ptr<TimelineData> readTimeline(const json& doc, const std::string& source) {
    auto data = std::make_shared<TimelineData>();
    data->source = source;
    auto it = doc.find("timeline");
    if (it == doc.end() || it->is_null()) {
        return data; // no timeline: an empty one
    }
    const json& t = *it;
    auto warn = [&](const std::string& where, const char* what) {
        KE_LOG_WARN("CSBLoader: %s: timeline%s: %s; ignored", source.c_str(), where.c_str(), what);
    };
    if (!t.is_object()) {
        warn("", "must be an object {\"fps\", \"duration\", \"tracks\"}");
        return data;
    }
    if (auto f = t.find("fps"); f != t.end()) {
        float fps = 0.f;
        // A rate of zero or below, or one above 1000, is refused, and the default of TimelineData
        // stays.
        if (toFloat(*f, fps) && fps > 0.f && fps <= 1000.f) {
            data->fps = fps;
        } else {
            warn(": field 'fps'", "must be a number above 0");
        }
    }
    // Kept apart from the value, because a stated duration of 0 is valid and must not be replaced
    // by the last key at the end. A refused duration leaves this false and so falls back to the
    // last key.
    bool haveDuration = false;
    if (auto d = t.find("duration"); d != t.end()) {
        long long frames = 0;
        if (toInteger(*d, 0, kMaxFrames, frames)) {
            data->duration = static_cast<int>(frames);
            haveDuration = true;
        } else {
            warn(": field 'duration'", "must be a whole number of frames, 0 or more");
        }
    }
    auto tracks = t.find("tracks");
    if (tracks == t.end()) {
        return data;
    }
    if (!tracks->is_array()) {
        warn(": field 'tracks'", "must be an array of tracks");
        return data;
    }
    // The highest frame among the accepted keys of all tracks, not of one track.
    int lastKeyFrame = 0;
    for (std::size_t i = 0; i < tracks->size(); ++i) {
        const json& tr = (*tracks)[i];
        std::string where = " track " + std::to_string(i);
        if (!tr.is_object()) {
            warn(where, "must be an object {\"target\", \"property\", \"keys\"}");
            continue;
        }
        TimelineTrack track;
        if (auto g = tr.find("target"); g != tr.end()) {
            if (!g->is_string()) {
                warn(where + ": field 'target'", "must be a node name or path");
                // A target of the wrong kind drops the whole track, while a missing one is
                // accepted and leaves the target at its default.
                continue;
            }
            track.target = g->get<std::string>();
        }
        where += " ('" + track.target + "')";
        // The string test has to come before get<std::string>(), which throws on any other type;
        // the exception would lose the whole timeline instead of one track.
        auto p = tr.find("property");
        if (p == tr.end() || !p->is_string() || !propertyByName(p->get<std::string>(), track.property)) {
            warn(where + ": field 'property'",
                 "must be one of position, scale, rotation, anchor, opacity, color, visible, image");
            continue;
        }
        where += " " + p->get<std::string>();
        auto keys = tr.find("keys");
        if (keys == tr.end() || !keys->is_array()) {
            warn(where + ": field 'keys'", "must be an array of {\"frame\", \"value\"}");
            continue;
        }
        // Keys are judged one by one, so a bad key costs only itself. Its number in the log is its
        // position in the document, not in the sorted track.
        for (std::size_t k = 0; k < keys->size(); ++k) {
            const json& kj = (*keys)[k];
            std::string kwhere = where + " key " + std::to_string(k);
            if (!kj.is_object()) {
                warn(kwhere, "must be an object {\"frame\", \"value\"}");
                continue;
            }
            TimelineKey key;
            auto fr = kj.find("frame");
            // Fractional frames such as 12.5 are allowed. The upper limit also keeps the
            // conversion to int below within range.
            if (fr == kj.end() || !toFloat(*fr, key.frame) || !(key.frame >= 0.f) ||
                key.frame > static_cast<float>(kMaxFrames)) {
                warn(kwhere + ": field 'frame'", "must be a frame number, 0 or more");
                continue;
            }
            auto val = kj.find("value");
            // Stays as it is when there is no "value" at all; otherwise readKeyValue() replaces it
            // with the shape that the property expects.
            const char* why = "is missing";
            if (val == kj.end() || !readKeyValue(track.property, *val, key, why)) {
                warn(kwhere + ": field 'value'", why);
                continue;
            }
            if (auto e = kj.find("ease"); e != kj.end()) {
                if (!e->is_string() || !easeByName(e->get<std::string>(), key.ease)) {
                    // Unlike a bad frame or value, a bad ease does not drop the key: it is kept
                    // with its default ease.
                    warn(kwhere + ": field 'ease'", "must be linear, step, in, out or inout");
                }
            }
            // Rounded up so that a timeline without a stated duration reaches its last key: a key
            // at 12.5 gives a length of 13, where cutting the fraction would end it at 12.
            lastKeyFrame = std::max(lastKeyFrame, static_cast<int>(std::ceil(key.frame)));
            track.keys.push_back(std::move(key));
        }
        // The document may list keys in any order: frames 20, 0, 10 become 0, 10, 20. The sort is
        // stable, so two keys on the same frame keep their order from the document.
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const TimelineKey& a, const TimelineKey& b) { return a.frame < b.frame; });
        // A track that lost all its keys is left out, so each stored track has at least one.
        if (!track.keys.empty()) {
            data->tracks.push_back(std::move(track));
        }
    }
    if (!haveDuration) {
        data->duration = lastKeyFrame; // no length given: the last key ends it
    }
    return data;
}

Timeline* makeTimeline(const json& doc, const std::string& source, bool loop) {
    Timeline* timeline = Timeline::create(readTimeline(doc, source));
    // The timeline is handed out already set to play from frame 0, but it is not attached to a
    // node here.
    timeline->gotoFrameAndPlay(0, loop);
    return timeline;
}

// Reading a parsed document is checked field by field; should anything still throw (memory running out
// on a huge file), the file gives no object and says why instead of taking the game down.
template <typename Make> auto guarded(const std::string& source, Make&& make) -> decltype(make()) {
    // make must return a pointer type, since its return type is also the one here and the failure
    // path gives nullptr. Exceptions not derived from std::exception pass through.
    try {
        return make();
    } catch (const std::exception& e) {
        KE_LOG_ERROR("CSBLoader: %s: layout could not be read: %s", source.c_str(),
                     exceptionReason(e.what(), false).c_str());
        return nullptr;
    }
}

Node* buildTree(const json& doc, const std::string& source, bool withTimeline, bool loop) {
    return guarded(source, [&]() -> Node* {
        Node* root = Reader(source).buildRoot(doc);
        // Without a root the timeline is not read at all. With one, a document that has no
        // "timeline" still gets an empty one running on the root.
        if (root && withTimeline) {
            root->runAction(makeTimeline(doc, source, loop));
        }
        return root;
    });
}

// Needs no "root", so a document that holds only a "timeline" is accepted here.
Timeline* buildTimeline(const json& doc, const std::string& source, bool loop) {
    return guarded(source, [&] { return makeTimeline(doc, source, loop); });
}

} // namespace

// A "timeline" in the document is not read on this path, so faults in it are not logged.
Node* CSBLoader::createNodeFromFile(const char* path) {
    json doc;
    if (!loadDocument(path, doc)) {
        return nullptr;
    }
    return buildTree(doc, path, false, false);
}

Timeline* CSBLoader::createTimeLineFromFile(const char* path, bool loop) {
    json doc;
    if (!loadDocument(path, doc)) {
        return nullptr;
    }
    return buildTimeline(doc, path, loop);
}

// The file is read and parsed once, and both the nodes and the timeline come from that one
// document.
Node* CSBLoader::createNodeWithTimeLineFromFile(const char* path, bool loop) {
    json doc;
    if (!loadDocument(path, doc)) {
        return nullptr;
    }
    return buildTree(doc, path, true, loop);
}

// The text is taken as given, with no file lookup; source serves only as the name in log lines.
Node* CSBLoader::createNodeFromString(const std::string& text, const std::string& source) {
    json doc;
    if (!parseDocument(text, source, doc)) {
        return nullptr;
    }
    return buildTree(doc, source, false, false);
}

Timeline* CSBLoader::createTimeLineFromString(const std::string& text, const std::string& source, bool loop) {
    json doc;
    if (!parseDocument(text, source, doc)) {
        return nullptr;
    }
    return buildTimeline(doc, source, loop);
}

// Checks that the file can be found, parses and has a "root" object, and stops there. No node is
// built, so unknown types, bad fields, missing images and timeline faults do not make it false.
bool CSBLoader::checkFile(const char* path) {
    json doc;
    if (!loadDocument(path, doc)) {
        return false;
    }
    auto it = doc.find("root");
    if (it == doc.end() || !it->is_object()) {
        KE_LOG_ERROR("CSBLoader: %s: no \"root\" node", path);
        return false;
    }
    return true;
}

} // namespace ke
