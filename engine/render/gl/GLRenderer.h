// render/gl: the OpenGL ES 2 backend of the Renderer (shaders written at the "#version 100" level, so the
// same code serves a desktop GL 2.1 context with a small preamble swap). Batches quads and triangles and
// issues one draw call per run of the same texture, blend mode and clip state:
// - vertices go to the GPU packed: position, the colour as four bytes, and texture coordinates as 16-bit
//   texel numbers when every corner of a quad is a whole texel of a power-of-two texture (exact), floats
//   otherwise; batches stream through a ring of vertex buffers that are grown, never re-allocated per draw;
// - a batch of quads draws a range of one static index buffer (two triangles a quad, made once); on desktop
//   GL it draws GL_QUADS instead; a batch of picture outlines likewise draws a range of a static buffer of
//   fans; batches that mix kinds of shapes, or hold meshes, stream their own indices;
// - program, texture, blend function, buffers, vertex layout and uniforms are set only when they change
//   (the record is forgotten at each frame's start, as other code may use the context between frames).
// Clips whose shape is one solid screen-aligned box use the scissor; any other shape uses one stencil bit per
// nesting level, on a canvas with a stencil when the target has none (the window asks for colour only: a
// software GL fills screen-aligned sprites far faster without a depth/stencil buffer). Render targets are
// framebuffer objects with their own depth/stencil buffer.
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
    // The number of stencil bits the target has. With fewer than kMaxClipDepth, clips whose shape is not a
    // plain box are drawn on a canvas of the renderer's own that has a stencil.
    void setStencilBits(int bits);
    // How a frame drawn so far comes onto that canvas: read back and uploaded (what llvmpipe gets, where the
    // GL copy costs a blit it compiles on first use) or copied by the GL (any other driver).
    void setCanvasCopyReadsBack(bool readsBack);
    bool canvasCopyReadsBack() const;

    void beginFrame() override;
    void endFrame() override;
    void drawQuads(Texture2D* texture, const Quad* quads, std::size_t count, BlendMode blend) override;
    void drawTriangles(Texture2D* texture, const Vertex* vertices, std::size_t vertexCount,
                       const uint16_t* indices, std::size_t indexCount, BlendMode blend) override;
    bool takesOutlines() const override;
    void drawOutlines(Texture2D* texture, const Vertex* vertices, std::size_t count,
                      BlendMode blend) override;
    RenderStats getLastFrameStats() const override;
    void prepareTexture(Texture2D* texture) override;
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
};

} // namespace ke
