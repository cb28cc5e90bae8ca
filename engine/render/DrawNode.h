// render: a node holding solid shapes (rectangles, convex polygons with an optional border, lines, dots) in
// its own coordinates, drawn as untextured triangles. Shape colours are multiplied by the node's displayed
// opacity. Also serves as a clipping stencil (the shapes' geometry marks the clip area).
#pragma once

#include "base/Color.h"
#include "render/Renderer.h"
#include "scene/Node.h"

#include <vector>

namespace ke {

class DrawNode : public Node {
public:
    KE_CREATE_FUNC(DrawNode)

    // A filled rectangle between two opposite corners.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A rectangle's outline, one unit wide.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A filled convex polygon, with a border of `borderWidth` (0 for none) centred on its edges.
    void drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* points, int count, const Color4F& color) {
        drawPolygon(points, count, color, 0.f, color);
    }
    void drawSegment(const Vec2& from, const Vec2& to, float width, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
        drawSegment(from, to, 1.f, color);
    }
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    void clear();

    void setBlendMode(BlendMode mode) { blend_ = mode; }
    // Shapes so far, as triangles (three vertices each) in the node's coordinates.
    std::size_t getTriangleCount() const { return triangles_.size() / 3; }
    // Whether a point in the node's space lies in a shape.
    bool containsPoint(const Vec2& nodePoint) const;

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "DrawNode"; }

private:
    struct Corner {
        Vec2 p;
        Color4F color;
    };
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color);

    std::vector<Corner> triangles_;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    BlendMode blend_ = BlendMode::Normal;
};

} // namespace ke
