// text: font files by family: through fontconfig on the desktop, from a fixed map of bundled files in a
// web page (which has no font configuration to ask).
#include "text/FontLocator.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#if !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

namespace ke {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

#if defined(__EMSCRIPTEN__)

// The font the page ships with its content, by family: the Chinese font fontconfig finds on a Debian
// desktop with the game's packages, cut down to the characters the game's texts use (its first face,
// the one the game draws with). It covers Chinese and English and is the fallback for every family.
struct BundledFont {
    const char* family;
    const char* file;
    int faceIndex;
};
constexpr BundledFont kBundledFonts[] = {
    {"WenQuanYi Micro Hei", "system-fonts/wqy-microhei.ttf", 0},
};

bool bundled(const BundledFont& font, FontFile& out) {
    out.path = FileUtils::getInstance()->fullPathForFilename(font.file);
    out.faceIndex = font.faceIndex;
    out.family = font.family;
    if (out.path.empty()) {
        KE_LOG_ERROR("fonts: the bundled font %s is missing", font.file);
        return false;
    }
    return true;
}

bool systemFallback(FontFile& out) {
    return bundled(kBundledFonts[0], out);
}

bool systemFamily(const std::string& family, FontFile& out) {
    for (const BundledFont& font : kBundledFonts) {
        if (lower(family) == lower(font.family)) {
            return bundled(font, out);
        }
    }
    return false;
}

#else

FcConfig* config() {
    static FcConfig* cfg = [] {
        if (!FcInit()) {
            KE_LOG_ERROR("fonts: fontconfig could not start; system-font labels stay empty");
            return static_cast<FcConfig*>(nullptr);
        }
        std::atexit([] { FcFini(); }); // fontconfig keeps its own caches until told to let go
        return FcConfigGetCurrent();
    }();
    return cfg;
}

// Runs a match for `pattern` (consumed). Fills `out` (and every family name of the file found) and returns
// true when a file came back.
bool match(FcPattern* pattern, FontFile& out, std::vector<std::string>* families = nullptr) {
    FcConfig* cfg = config();
    if (!cfg || !pattern) {
        if (pattern) {
            FcPatternDestroy(pattern);
        }
        return false;
    }
    FcConfigSubstitute(cfg, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(cfg, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) {
        return false;
    }
    FcChar8* file = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) {
            out.faceIndex = index;
        }
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &family) == FcResultMatch && family; ++i) {
            if (i == 0) {
                out.family = reinterpret_cast<const char*>(family);
            }
            if (families) {
                families->push_back(reinterpret_cast<const char*>(family));
            }
        }
    }
    FcPatternDestroy(found);
    return ok;
}

bool systemFallback(FontFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    return match(pattern, out);
}

bool systemFamily(const std::string& family, FontFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig always answers with something: only a file of the family asked for counts.
    std::vector<std::string> families;
    bool same = false;
    if (match(pattern, out, &families)) {
        for (const std::string& candidate : families) {
            same = same || lower(candidate) == lower(family);
        }
    }
    if (!same) {
        out = FontFile();
    }
    return same;
}

#endif

} // namespace

FontFile FontLocator::fallback() {
    static const FontFile cached = [] {
        FontFile f;
        if (!systemFallback(f)) {
            KE_LOG_ERROR("fonts: found no font for lang zh-cn; system-font labels stay empty");
        }
        f.fallback = true;
        return f;
    }();
    return cached;
}

FontFile FontLocator::find(const std::string& family) {
    static std::map<std::string, FontFile> known;
    auto it = known.find(family);
    if (it != known.end()) {
        return it->second;
    }
    FontFile f;
    const std::string name = lower(family);
    if (endsWith(name, ".ttf") || endsWith(name, ".otf") || endsWith(name, ".ttc")) {
        f.path = FileUtils::getInstance()->fullPathForFilename(family);
        f.family = family;
        if (f.path.empty()) {
            KE_LOG_WARN("fonts: font file %s not found; using the fallback font", family.c_str());
        }
    } else if (!family.empty() && !systemFamily(family, f)) {
        f = FontFile();
    }
    if (f.path.empty()) {
        f = fallback();
        KE_LOG_DEBUG("fonts: family \"%s\" unknown; using %s", family.c_str(), f.path.c_str());
    }
    known[family] = f;
    return f;
}

} // namespace ke
