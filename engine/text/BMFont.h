// text: bitmap fonts in the AngelCode BMFont text format (a .fnt file and its page images).
//
// Lines are a tag ("info", "common", "page", "chars", "char", "kernings", "kerning") followed by key=value
// pairs; values may be quoted (and then hold blanks) or comma lists. Unknown tags and keys are ignored. A
// char or kerning line that cannot be read is logged with the file and line and skipped; a file that cannot
// be read, or lacks the common line (line height, base) or any page or char, gives no font at all.
// Page file names are relative to the .fnt file's folder. A char whose glyph box does not lie on its page
// (scaleW x scaleH, else the largest page there can be), or whose page the file does not declare, is logged
// and skipped; counts on the "chars", "kernings" and "common pages" lines are not trusted (nothing is sized
// by them). A page image that is not there is logged when the font loads; its characters draw nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ke {

struct BMFontChar {
    char32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int page = 0;
};

class BMFont {
public:
    // Loads (once) and caches a font by its content path. nullptr when it cannot be used; the log says why.
    static std::shared_ptr<const BMFont> load(const std::string& fntPath);
    static void clearCache();

    // Parses the text of a .fnt file. `sourceName` names it in log lines; `fntPath` locates the pages.
    // False (and logged) when the font is unusable.
    static bool parse(const std::string& text, const std::string& sourceName, const std::string& fntPath,
                      BMFont& out);

    const std::string& getFace() const { return face_; }
    int getSize() const { return size_; }
    int getLineHeight() const { return lineHeight_; }
    int getBase() const { return base_; }
    int getScaleW() const { return scaleW_; }
    int getScaleH() const { return scaleH_; }
    // Content paths of the page images, by page id.
    const std::vector<std::string>& getPagePaths() const { return pagePaths_; }

    const BMFontChar* findChar(char32_t id) const;
    // The extra advance between two characters (0 when the font has no pair for them).
    int getKerning(char32_t first, char32_t second) const;
    std::size_t getCharCount() const { return chars_.size(); }
    std::size_t getKerningCount() const { return kernings_.size(); }

private:
    std::string face_;
    int size_ = 0;
    int lineHeight_ = 0;
    int base_ = 0;
    int scaleW_ = 0;
    int scaleH_ = 0;
    std::vector<std::string> pagePaths_;
    std::unordered_map<char32_t, BMFontChar> chars_;
    std::unordered_map<uint64_t, int> kernings_;
};

} // namespace ke
