// text: the glyph atlas: rasterised glyphs packed into pages of white, premultiplied-alpha pixels that
// labels tint with their colours. Rows of glyphs fill a page from the top; a full page is followed by a new
// one, so glyphs placed once never move. Each page is a texture in the texture cache under
// "ke.glyphs.<page>", updated before drawing with only the rows that changed.
#pragma once

#include "base/Ref.h"
#include "render/Image.h"

#include <cstdint>
#include <vector>

namespace ke {

class Texture2D;

struct AtlasSlot {
    int page = -1;
    int x = 0, y = 0, width = 0, height = 0;      // pixels, y down from the page's top
    float u0 = 0.f, v0 = 0.f, u1 = 0.f, v1 = 0.f; // v0 at the top edge
};

class GlyphAtlas {
public:
    static constexpr int kPageSize = 512;

    static GlyphAtlas& getInstance();

    // Copies an 8-bit coverage bitmap (rows top first, `pitch` bytes apart) into the atlas.
    bool insert(const uint8_t* coverage, int width, int height, int pitch, AtlasSlot& out);
    // The page's texture, brought up to date.
    Texture2D* getPageTexture(int page);

    std::size_t getPageCount() const { return pages_.size(); }
    const Image& getPageImage(int page) const { return pages_.at(static_cast<std::size_t>(page)).image; }
    // Forgets every glyph (fonts drop their glyph caches with it).
    void clear();
    // Grows each time clear() runs, so glyph caches can tell their slots are stale.
    uint64_t getGeneration() const { return generation_; }

    ~GlyphAtlas();

private:
    GlyphAtlas() = default;
    struct Page {
        Image image;
        int shelfY = 0, shelfHeight = 0, penX = 0;
        int dirtyTop = -1, dirtyBottom = -1; // rows changed since the last upload
        Texture2D* texture = nullptr;        // retained
    };
    std::vector<Page> pages_;
    uint64_t generation_ = 1;
};

} // namespace ke
