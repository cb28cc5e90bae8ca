// render: the sprite: a node showing a rectangle of a texture, tinted by its displayed colour and opacity.
// Its content size is the rectangle's size; the image can change at run time (content size follows).
// Works headless: textures are loaded on the CPU, so sizes and images are right with no renderer.
#pragma once

#include "render/Renderer.h"
#include "scene/Node.h"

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

protected:
    void replaceTexture(Texture2D* texture);

    Texture2D* texture_ = nullptr;
    Rect rect_;
    // Texture coordinates of the rectangle, worked out again only when the rectangle, the flips or the
    // texture's size change.
    mutable float u0_ = 0.f, u1_ = 0.f, vTop_ = 0.f, vBottom_ = 0.f;
    mutable int coordsWide_ = -1, coordsHigh_ = -1;
    mutable bool coordsStale_ = true;
    std::string imagePath_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendMode blend_ = BlendMode::Normal;
};

} // namespace ke
