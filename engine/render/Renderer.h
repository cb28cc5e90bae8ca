// render: the interface every drawing backend implements. The director brackets each frame with
// beginFrame/endFrame and nodes issue their drawing between the two from their draw() overrides.
//
// Coordinates are world (design) coordinates: origin bottom-left, y up, the design area 640 x 1136 mapped
// onto the backend's viewport. Vertex colours are straight (not premultiplied) tints with opacity; textures
// hold premultiplied alpha and the backend multiplies the two, so a tint of (255, 255, 255, 255) draws a
// texture as it is and (r, g, b, 128) draws it tinted at half opacity. A null texture draws solid colour.
//
// Batching: consecutive submissions with the same texture, blend mode and clip state form one draw call, so
// a run of sprites sharing a texture costs one call. Stats of the last finished frame tell how many calls
// and quads it took.
//
// Culling: a quad lying wholly outside the view (the design area, or a render target's world rectangle)
// draws no pixel and is left out; a quad that touches or crosses the edge is drawn. Only the quad itself is
// judged, so a node's children are drawn or left out each on their own.
//
// Clipping, nestable up to kMaxClipDepth levels (a backend may clip a plain box with the scissor and any
// other shape with a stencil; the picture is the same):
//     beginClipStencil(threshold, inverted);  ... draw the stencil's shape ...
//     endClipStencil();                        ... draw the clipped content ...
//     popClip();
// Stencil pixels whose alpha is above the threshold (threshold >= 1: every pixel of the shape's geometry)
// mark the clip area; inverted clips show content outside it instead. A nested clip shows content only
// where every enclosing clip does too.
//
// Render targets: pushRenderTarget(texture, worldRect) sends what follows into a render-target texture
// (Texture2D::createRenderTarget) showing worldRect, cleared to transparent, until popRenderTarget().
#pragma once

#include "base/Geometry.h"
#include "render/Image.h"
#include "render/PictureOutline.h"

#include <cstddef>
#include <cstdint>

namespace ke {

struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};
struct Quad {
    Vertex bl, br, tl, tr;
};
enum class BlendMode { Normal /*premultiplied-alpha over*/, Additive };
// Counts of one frame: batches sent, the GL draw calls they took (a batch may go to the driver in several
// pieces), quads given to drawQuads, outlines given to drawOutlines, every triangle drawn (two a quad drawn,
// six an outline), and the quads and outlines left out because they lay wholly outside the view.
struct RenderStats {
    unsigned batches = 0;
    unsigned drawCalls = 0;
    unsigned quads = 0;
    unsigned triangles = 0;
    unsigned culledQuads = 0;
    unsigned outlines = 0;
};

class Texture2D;

class Renderer {
public:
    static constexpr int kMaxClipDepth = 8;

    virtual ~Renderer() = default;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    // Queues textured, tinted quads; consecutive submissions with the same texture and blend batch into one
    // draw call. texture == nullptr draws solid colour.
    virtual void drawQuads(Texture2D* texture, const Quad* quads, std::size_t count, BlendMode blend) = 0;
    virtual void drawTriangles(Texture2D* texture, const Vertex* vertices, std::size_t vertexCount,
                               const uint16_t* indices, std::size_t indexCount, BlendMode blend) = 0;
    // Pictures with an outline (PictureOutline): whether drawOutlines would draw now exactly what drawQuads
    // draws of their rectangles. When not (a backend without it, or one marking a clip's shape by its
    // geometry), the caller draws the rectangle.
    virtual bool takesOutlines() const { return false; }
    // Queues `count` outlines of PictureOutline::kCorners vertices each, in order around a convex polygon,
    // textured and tinted as quads are and batching with them.
    virtual void drawOutlines(Texture2D* texture, const Vertex* vertices, std::size_t count,
                              BlendMode blend) {
        constexpr int n = PictureOutline::kCorners;
        uint16_t fan[3 * (n - 2)];
        for (int k = 1; k + 1 < n; ++k) {
            fan[3 * (k - 1)] = 0;
            fan[3 * (k - 1) + 1] = static_cast<uint16_t>(k);
            fan[3 * (k - 1) + 2] = static_cast<uint16_t>(k + 1);
        }
        for (std::size_t i = 0; i < count; ++i) {
            drawTriangles(texture, vertices + i * n, n, fan, 3 * (n - 2), blend);
        }
    }
    virtual RenderStats getLastFrameStats() const = 0;
    // Uploads a texture ahead of its first draw (between frames), so that draw has nothing to upload.
    virtual void prepareTexture(Texture2D* texture) { (void)texture; }

    // --- stencil clipping ----------------------------------------------------------------------------------
    // False when the backend cannot clip (too deep, no stencil): the caller then draws its content
    // unclipped, skipping the stencil, and calls neither endClipStencil nor popClip.
    virtual bool beginClipStencil(float alphaThreshold, bool inverted) {
        (void)alphaThreshold;
        (void)inverted;
        return false;
    }
    virtual void endClipStencil() {}
    virtual void popClip() {}

    // --- render targets ------------------------------------------------------------------------------------
    // False when the backend has no render targets (the caller draws straight instead).
    virtual bool pushRenderTarget(Texture2D* target, const Rect& worldRect) {
        (void)target;
        (void)worldRect;
        return false;
    }
    virtual void popRenderTarget() {}

    // Pixels per design unit on the main target (x, y): how big a render target must be to keep detail.
    virtual Vec2 getPixelsPerUnit() const { return {1.f, 1.f}; }

    // --- read-back -----------------------------------------------------------------------------------------
    // The main target's pixels as drawn so far this frame (after endFrame: the finished frame), rows top
    // first. False when the backend has none.
    virtual bool readFramePixels(Image& out) {
        (void)out;
        return false;
    }
};

} // namespace ke
