// text: the glyph atlas.
#include "text/GlyphAtlas.h"

#include "base/Log.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

#include <algorithm>
#include <string>

namespace ke {

namespace {
constexpr int kPadding = 1; // empty pixels around each glyph so filtering does not bleed
}

GlyphAtlas& GlyphAtlas::getInstance() {
    static GlyphAtlas* atlas = new GlyphAtlas(); // lives as long as the texture cache, to the end
    return *atlas;
}

GlyphAtlas::~GlyphAtlas() {
    clear();
}

// Gives back the reference getPageTexture took on each texture. Page numbers start again from 0
// afterwards, so the generation must change for old slots and pixel sources to be told from new
// ones.
void GlyphAtlas::clear() {
    for (Page& p : pages_) {
        if (p.texture) {
            p.texture->release();
        }
    }
    pages_.clear();
    ++generation_;
}

bool GlyphAtlas::insert(const uint8_t* coverage, int width, int height, int pitch, AtlasSlot& out) {
    // The largest glyph side is 510: 512 less one blank pixel on either side. Anything bigger
    // would not fit even an empty page.
    if (width < 0 || height < 0 || width + 2 * kPadding > kPageSize || height + 2 * kPadding > kPageSize) {
        KE_LOG_WARN("glyph atlas: a %d x %d glyph does not fit a %d-pixel page; left out", width, height,
                    kPageSize);
        return false;
    }
    // Each glyph pays for the padding on its left and top only; its neighbour supplies the rest.
    // On a fresh page a 10 x 12 glyph lands at 1,1 and moves penX to 11, so the next starts at x =
    // 12 and column 11 stays blank.
    const int w = width + kPadding, h = height + kPadding;
    // Only the newest page is tried; space left on earlier pages is not used again.
    Page* page = pages_.empty() ? nullptr : &pages_.back();
    if (page) {
        if (page->penX + w + kPadding > kPageSize) { // next shelf
            page->shelfY += page->shelfHeight;
            page->shelfHeight = 0;
            page->penX = 0;
        }
        // Tested after the shelf may have moved down, so it sees the row the glyph would really
        // use.
        if (page->shelfY + h + kPadding > kPageSize) {
            page = nullptr;
        }
    }
    if (!page) {
        // Adding a page may move the others in memory, so the pointer is taken again from back().
        pages_.emplace_back();
        page = &pages_.back();
        page->image.width = kPageSize;
        page->image.height = kPageSize;
        page->image.rgba.assign(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
        page->dirtyTop = 0;
        page->dirtyBottom = kPageSize;
    }
    const int x = page->penX + kPadding, y = page->shelfY + kPadding;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const uint8_t a = coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(pitch) +
                                       static_cast<std::size_t>(col)];
            uint8_t* px = page->image.pixel(x + col, y + row);
            px[0] = px[1] = px[2] = px[3] = a; // white, premultiplied
        }
    }
    page->penX += w;
    page->shelfHeight = std::max(page->shelfHeight, h);
    // A dirtyTop of -1 means nothing is waiting, so it cannot go through min. dirtyBottom is
    // exclusive: glyphs 12 and 20 rows high at y = 1 give rows 1 up to, but not including, 21.
    page->dirtyTop = page->dirtyTop < 0 ? y : std::min(page->dirtyTop, y);
    page->dirtyBottom = std::max(page->dirtyBottom, y + height);

    out.page = static_cast<int>(pages_.size()) - 1;
    out.x = x;
    out.y = y;
    out.width = width;
    out.height = height;
    const float size = static_cast<float>(kPageSize);
    out.u0 = static_cast<float>(x) / size;
    out.v0 = static_cast<float>(y) / size;
    out.u1 = static_cast<float>(x + width) / size;
    out.v1 = static_cast<float>(y + height) / size;
    return true;
}

Texture2D* GlyphAtlas::getPageTexture(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) {
        return nullptr;
    }
    Page& page = pages_[static_cast<std::size_t>(index)];
    bool changed = false;
    if (!page.texture) {
        // The generation is part of the key so that page 0 after a clear() does not share a cache
        // entry with the old page 0.
        const std::string key = "ke.glyphs." + std::to_string(index) + "." + std::to_string(generation_);
        page.texture =
            TextureCache::getInstance()->addRGBA(key, page.image.rgba.data(), kPageSize, kPageSize, true);
        if (page.texture) {
            page.texture->retain();
        }
        changed = page.texture != nullptr;
    } else if (page.dirtyTop >= 0 && page.dirtyBottom > page.dirtyTop) {
        // Whole rows are sent, so the changed part is one unbroken block. A row is 512 * 4 = 2048
        // bytes, so dirtyTop 13 starts at byte 26624.
        const std::size_t offset = static_cast<std::size_t>(page.dirtyTop) * kPageSize * 4;
        changed = page.texture->updateRGBA(page.image.rgba.data() + offset, 0, page.dirtyTop, kPageSize,
                                           page.dirtyBottom - page.dirtyTop, true);
    }
    if (changed) {
        // The page's own picture is the one kept: the texture lets its copy go once uploaded.
        page.texture->setPixelSource([this, index, generation = generation_](Image& out) {
            // The generation was captured by value when the source was set. After a clear() the
            // same index may name another page, and this refuses to hand out its pixels.
            if (generation != generation_ || static_cast<std::size_t>(index) >= pages_.size()) {
                return false;
            }
            out = pages_[static_cast<std::size_t>(index)].image;
            return true;
        });
    }
    page.dirtyTop = page.dirtyBottom = -1;
    return page.texture;
}

} // namespace ke
