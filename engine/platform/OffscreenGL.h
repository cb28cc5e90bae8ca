// platform: GL without a display. An EGL context (Mesa's surfaceless platform first, then an EGL device,
// then the default display with a pbuffer) drawing into a framebuffer object of a given size, with a GL
// renderer targeting it and the pixels readable back. Tests and `kobal-slots --headless` take real
// screenshots with it on machines that have no X server (Mesa's llvmpipe renders on the CPU).
#pragma once

#include "base/Geometry.h"
#include "render/Image.h"
#include "render/gl/GLRenderer.h"

#include <memory>

namespace ke {

class OffscreenGL {
public:
    // Colour only, as the game's window asks for; or with a depth/stencil buffer, as some windows come.
    enum class Buffers { Colour, ColourDepthStencil };
    // A width x height pixel framebuffer showing the design area (stretched, exact fit). nullptr when no
    // offscreen GL can be made (logged with the reason). GL ES 2 unless desktop GL is asked for (the
    // window's fallback path).
    static std::unique_ptr<OffscreenGL> create(int width, int height,
                                               const Size& designSize = Size(640.f, 1136.f),
                                               GLRenderer::Api api = GLRenderer::Api::GLES2,
                                               Buffers buffers = Buffers::Colour);
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    GLRenderer* getRenderer() const { return renderer_.get(); }
    bool makeCurrent();

    // Sets this renderer as the director's (until destroyed, or until another is set).
    void install();
    // The framebuffer's pixels, rows top first. While this is the director's renderer, frames that ran
    // undrawn (a headless run drawing only what is looked at) are made up for: the scene as it stands is
    // drawn first.
    Image readPixels();

    struct Egl;

private:
    OffscreenGL() = default;
    std::unique_ptr<Egl> egl_;
    std::unique_ptr<GLRenderer> renderer_;
    unsigned framebuffer_ = 0, color_ = 0, depthStencil_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace ke
