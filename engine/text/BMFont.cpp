// text: the BMFont text-format reader and the cache of loaded fonts.
#include "text/BMFont.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "render/TextureCache.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

namespace ke {

namespace {

using Fields = std::map<std::string, std::string>;

// Splits "tag k=v k2="quoted value" ..." into its tag and fields. False on an unterminated quote.
bool splitLine(const std::string& line, std::string& tag, Fields& fields) {
    // The scan position i only moves forward, and each pass of the main loop takes at least one
    // character, so every line ends. For page id=0 file="a b.png" the tag is page and the fields
    // are id -> 0 and file -> a b.png. A carriage return counts as a blank, so files with CRLF
    // line ends read the same.
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
    };
    skipBlanks();
    const std::size_t tagStart = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        ++i;
    }
    tag = line.substr(tagStart, i - tagStart);
    while (true) {
        skipBlanks();
        if (i >= line.size()) {
            return true;
        }
        const std::size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        std::string key = line.substr(keyStart, i - keyStart);
        std::string value;
        // A key with no equals sign is stored with an empty value. An unquoted value runs to the
        // next blank, so a comma list such as 1,2,3,4 stays in one piece.
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    return false;
                }
                value = line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                    ++i;
                }
                value = line.substr(valueStart, i - valueStart);
            }
        }
        // A key given twice on a line keeps its last value.
        fields[key] = value;
    }
}

// Accepts a string only when the whole of it is one decimal number that fits an int: "-3" passes,
// while "", "12px" and "99999999999" fail. On failure out is left alone.
bool toInt(const std::string& s, long& out) {
    if (s.empty()) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The INT_MIN and INT_MAX tests matter where long is 64 bits; they make the narrowing cast in
    // readInt lossless.
    if (errno != 0 || end == s.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    out = v;
    return true;
}

// Reads an integer field; `missingOk` lets an absent field keep `out`. Fills `bad` with the key at fault.
bool readInt(const Fields& f, const char* key, int& out, bool missingOk, std::string& bad) {
    // missingOk excuses only an absent key. A key that is there with a malformed value fails
    // either way, and out then keeps what it held.
    auto it = f.find(key);
    if (it == f.end()) {
        if (!missingOk) {
            bad = std::string("missing ") + key;
        }
        return missingOk;
    }
    long v = 0;
    if (!toInt(it->second, v)) {
        bad = std::string("bad ") + key + " \"" + it->second + "\"";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The slash is kept so that a file name can be appended directly: fonts/a.fnt gives fonts/, and a
// bare a.fnt gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// No page image is larger than this (the texture loader refuses bigger ones).
constexpr int kMaxPageSide = 16384;

// The glyph's box lies on its page: inside scaleW x scaleH when the common line gives them, else inside
// the largest page there can be. Sums are taken in 64 bits, so no box wraps round.
bool boxFitsPage(const BMFontChar& c, int scaleW, int scaleH) {
    // Callers must have ruled out a negative width or height, which this test would let through. A
    // box may touch the far edge: on a 256-wide page x=250 with width 6 fits, and width 7 does
    // not.
    const long long w = scaleW > 0 ? scaleW : kMaxPageSide;
    const long long h = scaleH > 0 ? scaleH : kMaxPageSide;
    return c.x >= 0 && c.y >= 0 && static_cast<long long>(c.x) + c.width <= w &&
           static_cast<long long>(c.y) + c.height <= h;
}

// The first character fills the high 32 bits and the second the low 32, so (65, 86) and (86, 65)
// are different pairs. The cast has to come before the shift, because shifting a 32-bit value by
// 32 is undefined.
uint64_t pairKey(char32_t a, char32_t b) {
    return (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b);
}

// Being local to the function, the map is built on first use and does not depend on the order in
// which static objects are initialised.
std::map<std::string, std::shared_ptr<const BMFont>>& cache() {
    static std::map<std::string, std::shared_ptr<const BMFont>> fonts;
    return fonts;
}

} // namespace

// Reads the text line by line. Faults in the common or page lines end the parse, while a bad char
// or kerning line costs only itself. When the result is false, out may hold a partly filled font
// and must not be used.
bool BMFont::parse(const std::string& text, const std::string& sourceName, const std::string& fntPath,
                   BMFont& out) {
    out = BMFont();
    bool haveCommon = false;
    int pageCount = -1;
    std::size_t pos = 0;
    int lineNo = 0;
    // Using <= gives an empty text, or one that ends in a newline, one last empty line, which the
    // empty-tag test passes over. Setting pos to eol + 1 is what ends the loop after the last
    // line.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) {
            eol = text.size();
        }
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        std::string tag;
        Fields f;
        if (!splitLine(line, tag, f)) {
            KE_LOG_WARN("BMFont %s:%d: unterminated quote, line skipped", sourceName.c_str(), lineNo);
            continue;
        }
        std::string bad;
        if (tag.empty() || tag == "chars" || tag == "kernings") {
            continue;
        }
        if (tag == "info") {
            auto face = f.find("face");
            if (face != f.end()) {
                out.face_ = face->second;
            }
            if (!readInt(f, "size", out.size_, true, bad)) {
                KE_LOG_WARN("BMFont %s:%d: %s in info line", sourceName.c_str(), lineNo, bad.c_str());
            }
        } else if (tag == "common") {
            // The || chain stops at the first field that fails, so bad names that one. lineHeight
            // and base must be present; the others may be absent but not malformed.
            if (!readInt(f, "lineHeight", out.lineHeight_, false, bad) ||
                !readInt(f, "base", out.base_, false, bad) || !readInt(f, "scaleW", out.scaleW_, true, bad) ||
                !readInt(f, "scaleH", out.scaleH_, true, bad) || !readInt(f, "pages", pageCount, true, bad)) {
                KE_LOG_ERROR("BMFont %s:%d: %s in common line", sourceName.c_str(), lineNo, bad.c_str());
                return false;
            }
            if (out.lineHeight_ <= 0) {
                KE_LOG_ERROR("BMFont %s:%d: lineHeight %d is not positive", sourceName.c_str(), lineNo,
                             out.lineHeight_);
                return false;
            }
            haveCommon = true;
        } else if (tag == "page") {
            int id = -1;
            auto file = f.find("file");
            // The id range keeps the page list to at most 256 entries, however large the number in
            // the file. The test against f.end() must come before file->second is read.
            if (!readInt(f, "id", id, false, bad) || id < 0 || id > 255 || file == f.end() ||
                file->second.empty()) {
                KE_LOG_ERROR("BMFont %s:%d: bad page line (%s)", sourceName.c_str(), lineNo,
                             bad.empty() ? "needs id 0..255 and a file" : bad.c_str());
                return false;
            }
            // Pages may come in any order. If only page 2 is declared, the list grows to three
            // entries and 0 and 1 stay empty, which marks them as undeclared for the checks
            // further down.
            if (out.pagePaths_.size() <= static_cast<std::size_t>(id)) {
                out.pagePaths_.resize(static_cast<std::size_t>(id) + 1);
            }
            out.pagePaths_[static_cast<std::size_t>(id)] = folderOf(fntPath) + file->second;
        } else if (tag == "char") {
            BMFontChar c;
            int id = -1;
            // Only id and xadvance are required; the other fields keep the zeros of a fresh
            // BMFontChar. Since c is local, a line that fails halfway leaves nothing in the font.
            if (!readInt(f, "id", id, false, bad) || !readInt(f, "x", c.x, true, bad) ||
                !readInt(f, "y", c.y, true, bad) || !readInt(f, "width", c.width, true, bad) ||
                !readInt(f, "height", c.height, true, bad) || !readInt(f, "xoffset", c.xoffset, true, bad) ||
                !readInt(f, "yoffset", c.yoffset, true, bad) ||
                !readInt(f, "xadvance", c.xadvance, false, bad) || !readInt(f, "page", c.page, true, bad)) {
                KE_LOG_WARN("BMFont %s:%d: %s in char line, character skipped", sourceName.c_str(), lineNo,
                            bad.c_str());
                continue;
            }
            // This must run before boxFitsPage, which relies on sizes not being negative. Refusing
            // negative pages also keeps the later cast to size_t meaningful. 0x10FFFF is the last
            // Unicode code point.
            if (id < 0 || id > 0x10FFFF || c.width < 0 || c.height < 0 || c.page < 0) {
                KE_LOG_WARN("BMFont %s:%d: char %d out of range, character skipped", sourceName.c_str(),
                            lineNo, id);
                continue;
            }
            // scaleW_ and scaleH_ are still 0 until a common line has been read, so char lines
            // ahead of it are measured against kMaxPageSide.
            if (!boxFitsPage(c, out.scaleW_, out.scaleH_)) {
                KE_LOG_WARN("BMFont %s:%d: char %d: glyph box %d,%d %dx%d lies outside its page (%dx%d), "
                            "character skipped",
                            sourceName.c_str(), lineNo, id, c.x, c.y, c.width, c.height,
                            out.scaleW_ > 0 ? out.scaleW_ : kMaxPageSide,
                            out.scaleH_ > 0 ? out.scaleH_ : kMaxPageSide);
                continue;
            }
            c.id = static_cast<char32_t>(id);
            // If an id appears twice, the later usable line replaces the earlier one.
            out.chars_[c.id] = c;
        } else if (tag == "kerning") {
            int first = -1, second = -1, amount = 0;
            if (!readInt(f, "first", first, false, bad) || !readInt(f, "second", second, false, bad) ||
                !readInt(f, "amount", amount, false, bad) || first < 0 || second < 0) {
                KE_LOG_WARN("BMFont %s:%d: bad kerning line (%s), skipped", sourceName.c_str(), lineNo,
                            bad.empty() ? "negative character" : bad.c_str());
                continue;
            }
            out.kernings_[pairKey(static_cast<char32_t>(first), static_cast<char32_t>(second))] = amount;
        }
    }
    if (!haveCommon) {
        KE_LOG_ERROR("BMFont %s:%d: no common line (lineHeight, base); not a bitmap font", sourceName.c_str(),
                     lineNo);
        return false;
    }
    if (out.pagePaths_.empty()) {
        KE_LOG_ERROR("BMFont %s:%d: no page line", sourceName.c_str(), lineNo);
        return false;
    }
    if (out.chars_.empty()) {
        KE_LOG_ERROR("BMFont %s:%d: no usable char line", sourceName.c_str(), lineNo);
        return false;
    }
    // Page references are checked only after the whole text is read, because a page line may
    // follow the chars that use it. erase returns the next element, so the iterator is advanced by
    // hand only when the entry stays.
    for (auto it = out.chars_.begin(); it != out.chars_.end();) {
        const auto page = static_cast<std::size_t>(it->second.page);
        if (page >= out.pagePaths_.size() || out.pagePaths_[page].empty()) {
            KE_LOG_WARN("BMFont %s: char %u is on page %d, which the file does not declare; skipped",
                        sourceName.c_str(), static_cast<unsigned>(it->first), it->second.page);
            it = out.chars_.erase(it);
        } else {
            ++it;
        }
    }
    (void)pageCount;
    // The loop above may have removed the last character, so emptiness is tested again.
    return !out.chars_.empty();
}

// Fonts are cached under the path exactly as passed in. Failures are not stored, so a later call
// for the same path tries the file again.
std::shared_ptr<const BMFont> BMFont::load(const std::string& fntPath) {
    auto& fonts = cache();
    auto it = fonts.find(fntPath);
    if (it != fonts.end()) {
        return it->second;
    }
    FileUtils* files = FileUtils::getInstance();
    if (files->fullPathForFilename(fntPath).empty()) {
        KE_LOG_ERROR("BMFont %s: file not found", fntPath.c_str());
        return nullptr;
    }
    const std::string text = files->getStringFromFile(fntPath);
    auto font = std::make_shared<BMFont>();
    if (!parse(text, fntPath, fntPath, *font)) {
        return nullptr;
    }
    for (std::size_t page = 0; page < font->pagePaths_.size(); ++page) {
        const std::string& image = font->pagePaths_[page];
        // Empty entries are ids the file did not declare. addImage is tried only when no such file
        // exists, and a missing image does not stop the font from being cached and returned.
        if (!image.empty() && !files->isFileExist(image) && !TextureCache::getInstance()->addImage(image)) {
            KE_LOG_WARN("BMFont %s: page %zu image %s not found; its characters draw nothing",
                        fntPath.c_str(), page, image.c_str());
        }
    }
    fonts[fntPath] = font;
    return font;
}

// Drops only the cache's own references: a font that someone still holds lives on, and the next
// load of its path reads the file anew.
void BMFont::clearCache() {
    cache().clear();
}

// The pointer refers into the font's own map, so it is valid only while the font is alive.
const BMFontChar* BMFont::findChar(char32_t id) const {
    auto it = chars_.find(id);
    return it == chars_.end() ? nullptr : &it->second;
}

int BMFont::getKerning(char32_t first, char32_t second) const {
    auto it = kernings_.find(pairKey(first, second));
    return it == kernings_.end() ? 0 : it->second;
}

} // namespace ke
