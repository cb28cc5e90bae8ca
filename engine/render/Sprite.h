// render: the sprite: a node showing a rectangle of a texture, tinted by its displayed colour and opacity.
// Its content size is the rectangle's size; the image can change at run time (content size follows). A
// picture with an outline (an atlas picture whose index gives one, or one set with setOutline) is drawn as
// that polygon, where the renderer takes outlines, and as its rectangle elsewhere: the same pixels.
// Works headless: textures are loaded on the CPU, so sizes and images are right with no renderer.
#pragma once

#include "render/Renderer.h"
#include "scene/Node.h"

#include <memory>
#include <string>

namespace ke {

class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite: no texture, size zero.
    static Sprite* create();
    // A sprite of a content image. A missing or bad image is logged and gives an empty sprite that still
    // remembers the path (so a broken image never takes the game down).
    static Sprite* create(const std::string& path);
    // A sprite of a texture's rectangle (pixels, origin top-left); Rect::ZERO for the whole texture.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect = Rect::ZERO);

    bool init() override;
    void setContentSize(const Size& size) override;
    bool initWithFile(const std::string& path);
    bool initWithTexture(Texture2D* texture, const Rect& rect = Rect::ZERO);
    ~Sprite() override;

    // Changes the image: the whole new texture is shown and the content size follows.
    void setTexture(const std::string& path);
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    // The rectangle of the texture shown, in pixels, origin top-left. Sets the content size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    // The outline of the picture at the rectangle shown now (corners in the rectangle's pixels, origin its
    // top-left): drawn instead of the rectangle. Any later change of the rectangle or the texture drops it.
    void setOutline(const PictureOutline& outline);
    bool hasOutline() const { return outline_ != nullptr; }

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }

    // The content path the sprite was last given ("" if none).
    const std::string& getImagePath() const { return imagePath_; }

    // Alpha of the image under a point in the node's own space (0 outside the content).
    uint8_t getAlphaAt(const Vec2& nodePoint) const;

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "Sprite"; }

    // The quad this sprite draws under `transform` (for nodes that batch sprites themselves).
    Quad makeQuad(const AffineTransform& transform) const;
    // The outline's PictureOutline::kCorners vertices under `transform`; false (nothing written) without one.
    bool makeOutline(const AffineTransform& transform, Vertex* out) const;

protected:
    void replaceTexture(Texture2D* texture);

    Texture2D* texture_ = nullptr;
    Rect rect_;
    // Texture coordinates of the rectangle, worked out again only when the rectangle, the flips or the
    // texture's size change.
    mutable float u0_ = 0.f, u1_ = 0.f, vTop_ = 0.f, vBottom_ = 0.f;
    mutable int coordsWide_ = -1, coordsHigh_ = -1;
    mutable bool coordsStale_ = true;
    // The outline's corners in the node's space and on the texture, worked out again when the texture
    // coordinates are.
    struct Outline {
        PictureOutline corners;
        float x[PictureOutline::kCorners], y[PictureOutline::kCorners];
        float u[PictureOutline::kCorners], v[PictureOutline::kCorners];
    };
    std::unique_ptr<Outline> outline_;
    // Texture coordinates up to date for this texture size; false when they must be worked out again.
    bool coordsFresh(int wide, int high) const;
    std::string imagePath_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendMode blend_ = BlendMode::Normal;
};

} // namespace ke
