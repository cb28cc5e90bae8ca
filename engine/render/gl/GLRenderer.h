// render/gl: the OpenGL ES 2 backend of the Renderer (shaders written at the "#version 100" level, so the
// same code serves a desktop GL 2.1 context with a small preamble swap). Batches quads and triangles into
// one streamed vertex/index buffer and issues one draw call per run of the same texture, blend mode and
// clip state. Stencil clips use one stencil bit per nesting level. Render targets are framebuffer objects
// with their own depth/stencil buffer.
//
// The GL context must be current whenever the renderer is used and when it is destroyed. Textures drawn by
// a renderer keep their GL names in their device data; the names are freed when the texture goes (at the
// renderer's next frame) or when the renderer goes, whichever comes first.
#pragma once

#include "base/Color.h"
#include "render/Renderer.h"

#include <memory>

namespace ke {

class GLRenderer : public Renderer {
public:
    enum class Api { GLES2, DesktopGL21 };

    // Compiles the shaders in the current context. nullptr (logged) when it fails.
    static std::unique_ptr<GLRenderer> create(Api api = Api::GLES2);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // Where frames go: a framebuffer object name (0: the window's) of width x height pixels.
    void setTarget(unsigned framebuffer, int width, int height);
    // The part of the target (pixels, origin bottom-left) the design area is stretched over.
    void setViewport(const Rect& pixels, const Size& designSize);
    void setClearColor(const Color4F& color) { clearColor_ = color; }
    // The number of stencil bits the target has (0 switches clipping off).
    void setStencilBits(int bits) { stencilBits_ = bits; }

    void beginFrame() override;
    void endFrame() override;
    void drawQuads(Texture2D* texture, const Quad* quads, std::size_t count, BlendMode blend) override;
    void drawTriangles(Texture2D* texture, const Vertex* vertices, std::size_t vertexCount,
                       const uint16_t* indices, std::size_t indexCount, BlendMode blend) override;
    RenderStats getLastFrameStats() const override;
    // Counts of the frame being drawn.
    RenderStats getCurrentStats() const;

    bool beginClipStencil(float alphaThreshold, bool inverted) override;
    void endClipStencil() override;
    void popClip() override;
    int getClipDepth() const;

    bool pushRenderTarget(Texture2D* target, const Rect& worldRect) override;
    void popRenderTarget() override;
    Vec2 getPixelsPerUnit() const override;

    bool readFramePixels(Image& out) override;

    struct Impl;

private:
    GLRenderer();
    std::unique_ptr<Impl> impl_;
    Color4F clearColor_{0.f, 0.f, 0.f, 1.f};
    int stencilBits_ = 8;
};

} // namespace ke
