// text: font files by family, through fontconfig.
#include "text/FontLocator.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace ke {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

FcConfig* config() {
    static FcConfig* cfg = FcInitLoadConfigAndFonts();
    return cfg;
}

// Runs a match for `pattern` (consumed). Fills `out` and returns true when a file came back.
bool match(FcPattern* pattern, FontFile& out) {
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
    FcChar8* family = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) {
            out.faceIndex = index;
        }
        if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family) {
            out.family = reinterpret_cast<const char*>(family);
        }
    }
    FcPatternDestroy(found);
    return ok;
}

// Whether the file fontconfig matched really is of the family asked for (fontconfig always answers
// with something).
bool familyMatches(const FontFile& file, const std::string& family) {
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.path.c_str()), file.faceIndex,
                                         nullptr, nullptr);
    const std::string wanted = lower(family);
    bool same = lower(file.family) == wanted;
    if (pattern) {
        FcChar8* name = nullptr;
        for (int i = 0; !same && FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            same = lower(reinterpret_cast<const char*>(name)) == wanted;
        }
        FcPatternDestroy(pattern);
    }
    return same;
}

} // namespace

FontFile FontLocator::fallback() {
    static const FontFile cached = [] {
        FontFile f;
        FcPattern* pattern = FcPatternCreate();
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
        if (!match(pattern, f)) {
            KE_LOG_ERROR("fonts: fontconfig found no font for lang zh-cn; system-font labels stay empty");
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
    } else if (!family.empty()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (!match(pattern, f) || !familyMatches(f, family)) {
            f = FontFile();
        }
    }
    if (f.path.empty()) {
        f = fallback();
        KE_LOG_DEBUG("fonts: family \"%s\" unknown; using %s", family.c_str(), f.path.c_str());
    }
    known[family] = f;
    return f;
}

} // namespace ke
