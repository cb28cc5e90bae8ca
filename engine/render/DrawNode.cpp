/*
 * Turns every shape into coloured triangles when it is added and replays them each frame. The
 * shape methods end in addTriangle(), mostly by way of drawPolygon() or drawSegment(), and the
 * list grows until clear(). draw() transforms the stored corners into vertices, while
 * containsPoint() tests the same triangles, so hits match what is drawn.
 */
#include "render/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace ke {

namespace {

uint8_t toByte(float v) {
    // Clamping first keeps values outside 0 to 1 from wrapping in the byte: 1.2 gives 255, and 0.5
    // gives 127.5, rounded to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// The sign tells on which side of the line from o to a the point b lies, and zero means on it. For
// (0,0), (1,0), (0,1) the result is 1.
float cross(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

} // namespace

void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color) {
    triangles_.push_back({a, color});
    triangles_.push_back({b, color});
    triangles_.push_back({c, color});
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 pts[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPolygon(pts, 4, color, 0.f, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 pts[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    for (int i = 0; i < 4; ++i) {
        drawSegment(pts[i], pts[(i + 1) % 4], 1.f, color);
    }
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!points || count < 3) {
        return;
    }
    // A fan around the first point: five points give triangles 0-1-2, 0-2-3 and 0-3-4. It fills
    // correctly only when the polygon is convex.
    for (int i = 1; i + 1 < count; ++i) {
        addTriangle(points[0], points[i], points[i + 1], fillColor);
    }
    if (borderWidth > 0.f) {
        for (int i = 0; i < count; ++i) {
            drawSegment(points[i], points[(i + 1) % count], borderWidth, borderColor);
        }
    }
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float width, const Color4F& color) {
    Vec2 d = to - from;
    float len = d.length();
    if (len <= 0.f || width <= 0.f) {
        return;
    }
    // n is perpendicular to the line and half the width long. From (0,0) to (10,0) at width 2 it
    // is (0,1), so the strip spans y from -1 to 1. The length check above keeps this division from
    // being by zero.
    Vec2 n = Vec2(-d.y, d.x) * (width / 2.f / len);
    addTriangle(from - n, to - n, to + n, color);
    addTriangle(from - n, to + n, from + n, color);
}

void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    if (radius <= 0.f) {
        return;
    }
    // The circle is a polygon of 24 sides, which the fan turns into 22 triangles.
    constexpr int kSegments = 24;
    Vec2 pts[kSegments];
    for (int i = 0; i < kSegments; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / kSegments;
        pts[i] = Vec2(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
    drawPolygon(pts, kSegments, color, 0.f, color);
}

void DrawNode::clear() {
    triangles_.clear();
}

bool DrawNode::containsPoint(const Vec2& p) const {
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const Vec2& a = triangles_[i].p;
        const Vec2& b = triangles_[i + 1].p;
        const Vec2& c = triangles_[i + 2].p;
        float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        bool neg = d1 < 0 || d2 < 0 || d3 < 0;
        bool pos = d1 > 0 || d2 > 0 || d3 > 0;
        // The point is outside only if it lies on different sides of two edges. This works for
        // either winding, and a point on an edge counts as inside.
        if (!(neg && pos)) {
            return true;
        }
    }
    return false;
}

void DrawNode::draw(Renderer* renderer, const AffineTransform& t) {
    if (!renderer || triangles_.empty()) {
        return;
    }
    float opacity = displayedOpacity_ / 255.f;
    // Meshes are drawn in pieces the renderer's 16-bit indices can address.
    constexpr std::size_t kChunk = 3 * 20000;
    for (std::size_t start = 0; start < triangles_.size(); start += kChunk) {
        std::size_t end = std::min(triangles_.size(), start + kChunk);
        vertices_.clear();
        indices_.clear();
        for (std::size_t i = start; i < end; ++i) {
            const Corner& c = triangles_[i];
            vertices_.push_back(Vertex{t.a * c.p.x + t.c * c.p.y + t.tx, t.b * c.p.x + t.d * c.p.y + t.ty,
                                       toByte(c.color.r), toByte(c.color.g), toByte(c.color.b),
                                       toByte(c.color.a * opacity), 0.f, 0.f});
            // Indices restart at zero for each piece, because each drawTriangles() call gets its
            // own vertex array.
            indices_.push_back(static_cast<uint16_t>(i - start));
        }
        renderer->drawTriangles(nullptr, vertices_.data(), vertices_.size(), indices_.data(), indices_.size(),
                                blend_);
    }
}

} // namespace ke
