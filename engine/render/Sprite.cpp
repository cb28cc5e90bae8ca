/*
 * Draws a texture, or one rectangle of it, as a tinted quad, or as a many-cornered outline when
 * the sprite has one and the renderer takes it. The setters for rectangle, size, flips and outline
 * only mark the cached coordinates stale; coordsFresh() works them out again when makeQuad() or
 * makeOutline() next needs them. Choosing a texture or rectangle drops the outline, so an outline
 * has to be set last.
 */
#include "render/Sprite.h"

#include "base/Log.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

namespace ke {

Sprite* Sprite::create() {
    return createRef<Sprite>();
}

Sprite* Sprite::create(const std::string& path) {
    auto* sprite = new Sprite();
    // The result is ignored on purpose of the contract: a path that fails to load still gives a
    // sprite, an empty one, whereas createWithTexture() returns null without a texture.
    sprite->initWithFile(path);
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* sprite = new Sprite();
    if (!sprite->initWithTexture(texture, rect)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool Sprite::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithFile(const std::string& path) {
    init();
    setTexture(path);
    return texture_ != nullptr;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    init();
    if (!texture) {
        KE_LOG_ERROR("Sprite: no texture");
        return false;
    }
    replaceTexture(texture);
    // An empty rectangle keeps the whole texture, which replaceTexture() has just selected.
    if (rect.size.width > 0.f && rect.size.height > 0.f) {
        setTextureRect(rect);
    }
    return true;
}

Sprite::~Sprite() {
    if (texture_) {
        texture_->release();
    }
}

// Takes the new reference before giving up the old one. Passing the current texture leaves the
// references alone but still resets the rectangle to the whole texture and drops the outline.
void Sprite::replaceTexture(Texture2D* texture) {
    if (texture != texture_) {
        if (texture) {
            texture->retain();
        }
        if (texture_) {
            texture_->release();
        }
        texture_ = texture;
    }
    setTextureRect(texture_ ? Rect(Vec2::ZERO, texture_->getContentSize()) : Rect::ZERO);
}

void Sprite::setTexture(const std::string& path) {
    imagePath_ = path;
    // A missing image is logged by the cache; the sprite stays, empty. A picture on an atlas page shows
    // its rectangle there.
    TextureRegion region = TextureCache::getInstance()->addImageRegion(path);
    replaceTexture(region.texture);
    if (region.texture) {
        // Narrows the whole page chosen by replaceTexture() to this picture. It also clears the
        // outline, so setOutline() must follow it.
        setTextureRect(region.rect);
        if (region.outline.present) {
            setOutline(region.outline);
        }
    }
}

void Sprite::setTexture(Texture2D* texture) {
    imagePath_ = texture ? texture->getKey() : std::string();
    replaceTexture(texture);
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    coordsStale_ = true;
    // The outline's corners are pixels of the previous rectangle and mean nothing in the new one.
    outline_.reset();
    setContentSize(rect.size);
}

// Outline positions are scaled to the content size, so a resize makes them stale even though the
// texture coordinates stay the same.
void Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    coordsStale_ = true;
}

// Corners are relative to the current rectangle, not to the texture page. An outline that does not
// fit it is dropped and the sprite draws as a quad.
void Sprite::setOutline(const PictureOutline& outline) {
    if (!outline.isValidFor(static_cast<int>(rect_.size.width), static_cast<int>(rect_.size.height))) {
        outline_.reset();
        return;
    }
    outline_ = std::make_unique<Outline>();
    outline_->corners = outline;
    coordsStale_ = true;
}

void Sprite::setFlippedX(bool flipped) {
    flippedX_ = flipped;
    coordsStale_ = true;
}

void Sprite::setFlippedY(bool flipped) {
    flippedY_ = flipped;
    coordsStale_ = true;
}

// Maps a point in the node to a texture pixel. With a rectangle at (10, 20) of 40 x 30 shown at 80
// x 60, the point (20, 15) becomes fx 20 and fy 45, so x = 20 and y = 42. The right and top edges
// count as outside, which also keeps a zero size from reaching the divisions.
uint8_t Sprite::getAlphaAt(const Vec2& p) const {
    if (!texture_ || p.x < 0.f || p.y < 0.f || p.x >= contentSize_.width || p.y >= contentSize_.height) {
        return 0;
    }
    float fx = flippedX_ ? contentSize_.width - p.x : p.x;
    float fy = flippedY_ ? p.y : contentSize_.height - p.y; // image rows run top-down
    int x = static_cast<int>(rect_.origin.x + fx * rect_.size.width / contentSize_.width);
    int y = static_cast<int>(rect_.origin.y + fy * rect_.size.height / contentSize_.height);
    return texture_->alphaAt(x, y);
}

// Returns true when the cached coordinates could be kept and false when they were just rebuilt;
// they are current either way. The texture's pixel size is part of the check because u and v are
// fractions of it: a rectangle at x 64, 32 wide, in a 256 pixel texture gives u 0.25 to 0.375.
bool Sprite::coordsFresh(int wide, int high) const {
    if (!coordsStale_ && wide == coordsWide_ && high == coordsHigh_) {
        return true;
    }
    float tw = texture_ ? static_cast<float>(wide) : 1.f;
    float th = texture_ ? static_cast<float>(high) : 1.f;
    u0_ = rect_.origin.x / tw;
    u1_ = (rect_.origin.x + rect_.size.width) / tw;
    vTop_ = rect_.origin.y / th;
    vBottom_ = (rect_.origin.y + rect_.size.height) / th;
    if (flippedX_) {
        std::swap(u0_, u1_);
    }
    if (flippedY_) {
        std::swap(vTop_, vBottom_);
    }
    if (outline_) {
        // A corner on the rectangle's edge takes the very coordinates the quad's corner there has, so the
        // two shapes sample alike; the rest lie at whole pixels inside.
        Outline& o = *outline_;
        const float rw = rect_.size.width, rh = rect_.size.height;
        // Neither divisor can be zero: setOutline() accepts only outlines enclosing some area
        // within the rectangle, and a new rectangle drops the outline.
        const float sx = contentSize_.width / rw, sy = contentSize_.height / rh;
        for (int k = 0; k < PictureOutline::kCorners; ++k) {
            // A flip mirrors the corner's position and leaves its u and v alone, where the quad
            // swaps them instead. With rw 40 shown 80 wide, a corner at px 10 lands at x 20, or at
            // x 60 when flipped.
            const float px = o.corners.x[k], py = o.corners.y[k];
            o.u[k] = px == 0.f  ? rect_.origin.x / tw
                     : px == rw ? (rect_.origin.x + rw) / tw
                                : (rect_.origin.x + px) / tw;
            o.v[k] = py == 0.f  ? rect_.origin.y / th
                     : py == rh ? (rect_.origin.y + rh) / th
                                : (rect_.origin.y + py) / th;
            // Positions on the rectangle's edges exactly where the quad's corners are.
            const float fx = flippedX_ ? rw - px : px, fy = flippedY_ ? py : rh - py;
            o.x[k] = fx == 0.f ? 0.f : fx == rw ? contentSize_.width : fx * sx;
            o.y[k] = fy == 0.f ? 0.f : fy == rh ? contentSize_.height : fy * sy;
        }
    }
    coordsWide_ = wide;
    coordsHigh_ = high;
    coordsStale_ = false;
    return false;
}

Quad Sprite::makeQuad(const AffineTransform& t) const {
    float w = contentSize_.width;
    float h = contentSize_.height;
    coordsFresh(texture_ ? texture_->getPixelsWide() : 1, texture_ ? texture_->getPixelsHigh() : 1);
    const float u0 = u0_, u1 = u1_, vTop = vTop_, vBottom = vBottom_;
    const Color3B& c = displayedColor_;
    uint8_t a = displayedOpacity_;
    auto vertex = [&](float x, float y, float u, float v) {
        Vertex out;
        out.x = t.a * x + t.c * y + t.tx;
        out.y = t.b * x + t.d * y + t.ty;
        out.r = c.r;
        out.g = c.g;
        out.b = c.b;
        out.a = a;
        out.u = u;
        out.v = v;
        return out;
    };
    // The bottom corners take vBottom, the larger v unless flipped, because node y runs up while
    // image rows run down.
    return {vertex(0.f, 0.f, u0, vBottom), vertex(w, 0.f, u1, vBottom), vertex(0.f, h, u0, vTop),
            vertex(w, h, u1, vTop)};
}

// `out` needs room for PictureOutline::kCorners vertices and is left untouched when false is
// returned. Colour and opacity are read on each call, so changing them does not make the cached
// coordinates stale.
bool Sprite::makeOutline(const AffineTransform& t, Vertex* out) const {
    if (!outline_) {
        return false;
    }
    coordsFresh(texture_ ? texture_->getPixelsWide() : 1, texture_ ? texture_->getPixelsHigh() : 1);
    const Outline& o = *outline_;
    const Color3B& c = displayedColor_;
    const uint8_t a = displayedOpacity_;
    for (int k = 0; k < PictureOutline::kCorners; ++k) {
        Vertex& v = out[k];
        v.x = t.a * o.x[k] + t.c * o.y[k] + t.tx;
        v.y = t.b * o.x[k] + t.d * o.y[k] + t.ty;
        v.r = c.r;
        v.g = c.g;
        v.b = c.b;
        v.a = a;
        v.u = o.u[k];
        v.v = o.v[k];
    }
    return true;
}

void Sprite::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || !texture_ || contentSize_.width <= 0.f || contentSize_.height <= 0.f) {
        return;
    }
    // Asked at each draw, since a renderer may refuse outlines for a while, as when a clip's shape
    // is marked by its geometry; the quad is drawn then.
    if (outline_ && renderer->takesOutlines()) {
        Vertex corners[PictureOutline::kCorners];
        makeOutline(transform, corners);
        renderer->drawOutlines(texture_, corners, 1, blend_);
        return;
    }
    Quad quad = makeQuad(transform);
    renderer->drawQuads(texture_, &quad, 1, blend_);
}

} // namespace ke
