// render: a full-screen layer filled with one colour and alpha (screen backgrounds, the dark veil behind a
// pop-up). Its own colour and opacity do not pass on to its children by default, so a veil at alpha 200
// does not dim or tint the panel on it.
#pragma once

#include "base/Color.h"
#include "render/Renderer.h"
#include "scene/Scene.h"

namespace ke {

class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    // The design area's size unless given.
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "LayerColor"; }

protected:
    BlendMode blend_ = BlendMode::Normal;
};

} // namespace ke
