/*
 * Fills a rectangle of the node's content size with one colour as a single untextured quad. The
 * create() and init paths all end in the three-argument initWithColor(), which stores size, colour
 * and opacity in the node's own properties, and draw() reads them back from there.
 */
#include "render/LayerColor.h"

#include "scene/Director.h"

namespace ke {

LayerColor* LayerColor::create() {
    return createRef<LayerColor>();
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    layer->initWithColor(color);
    // The caller gets no reference of its own and must retain the layer or add it to a parent to
    // keep it.
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

bool LayerColor::init() {
    // Fully transparent, so draw() skips the layer until it gets an opacity.
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    // The size is read once here; a later change of the design size does not resize the layer.
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    setContentSize(Size(width, height));
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer* renderer, const AffineTransform& t) {
    if (!renderer || displayedOpacity_ == 0 || contentSize_.width <= 0.f || contentSize_.height <= 0.f) {
        return;
    }
    const Color3B& c = displayedColor_;
    auto vertex = [&](float x, float y) {
        return Vertex{
            t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty, c.r, c.g, c.b, displayedOpacity_, 0.f, 0.f};
    };
    float w = contentSize_.width;
    float h = contentSize_.height;
    // Corners go left to right along y = 0, then along y = h. Each passes through the node's
    // transform, so a rotated layer is drawn rotated.
    Quad quad{vertex(0.f, 0.f), vertex(w, 0.f), vertex(0.f, h), vertex(w, h)};
    renderer->drawQuads(nullptr, &quad, 1, blend_);
}

} // namespace ke
