/*
 * Draws its subtree into a texture and shows that texture on a mesh whose points can be moved.
 * startGrid() lays out the points and triangles, setVertex() moves points in current_, and visit()
 * pairs those positions with texture coordinates from the untouched original_. While no grid is
 * active, or no render target can be had, the subtree is drawn as an ordinary node.
 */
#include "render/NodeGrid.h"

#include "base/Log.h"
#include "render/Renderer.h"
#include "render/Texture2D.h"
#include "scene/Director.h"

#include <algorithm>
#include <cmath>

namespace ke {

NodeGrid::~NodeGrid() {
    if (target_) {
        target_->release();
    }
}

void NodeGrid::setGridRect(const Rect& rect) {
    gridRect_ = rect;
    // An empty rectangle switches back to the whole design area.
    customRect_ = rect.size.width > 0.f && rect.size.height > 0.f;
}

Rect NodeGrid::getGridRect() const {
    if (customRect_) {
        return gridRect_;
    }
    return Rect(Vec2::ZERO, Director::getInstance()->getWinSize());
}

void NodeGrid::startGrid(int columns, int rows) {
    // The mesh must fit 16-bit indices.
    if (columns < 1 || rows < 1 || (columns + 1) * (rows + 1) > 65535) {
        KE_LOG_WARN("NodeGrid: bad grid size %d x %d", columns, rows);
        return;
    }
    columns_ = columns;
    rows_ = rows;
    Rect rect = getGridRect();
    original_.assign(static_cast<std::size_t>(columns + 1) * static_cast<std::size_t>(rows + 1),
                     GridVertex());
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            GridVertex& v = original_[index(i, j)];
            // Points are evenly spaced with both borders included: 960 units in 4 columns puts i =
            // 1 at 240 from the left edge.
            v.x = rect.origin.x + rect.size.width * static_cast<float>(i) / static_cast<float>(columns);
            v.y = rect.origin.y + rect.size.height * static_cast<float>(j) / static_cast<float>(rows);
        }
    }
    // Each start begins flat and discards earlier moves.
    current_ = original_;
    indices_.clear();
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            auto a = static_cast<uint16_t>(index(i, j));
            auto b = static_cast<uint16_t>(index(i + 1, j));
            auto c = static_cast<uint16_t>(index(i, j + 1));
            auto d = static_cast<uint16_t>(index(i + 1, j + 1));
            // Two triangles with the same winding share the diagonal from b to c. A 2 x 1 grid
            // gives 6 points and 12 indices.
            const uint16_t cell[6] = {a, b, c, b, d, c};
            indices_.insert(indices_.end(), cell, cell + 6);
        }
    }
    active_ = true;
}

void NodeGrid::stopGrid() {
    // The points and the texture are kept, so vertices can still be read and a later start can
    // reuse the target.
    active_ = false;
}

GridVertex NodeGrid::getOriginalVertex(int i, int j) const {
    // i may equal columns_ and j may equal rows_, because there is one more point than cells in
    // each direction.
    if (i < 0 || j < 0 || i > columns_ || j > rows_ || original_.empty()) {
        return {};
    }
    return original_[index(i, j)];
}

GridVertex NodeGrid::getVertex(int i, int j) const {
    if (i < 0 || j < 0 || i > columns_ || j > rows_ || current_.empty()) {
        return {};
    }
    return current_[index(i, j)];
}

void NodeGrid::setVertex(int i, int j, const GridVertex& vertex) {
    if (i < 0 || j < 0 || i > columns_ || j > rows_ || current_.empty()) {
        return;
    }
    current_[index(i, j)] = vertex;
}

Vec2 NodeGrid::project(const GridVertex& v) const {
    // A camera on the screen's centre line with a 60 degree vertical field of view sees the design area
    // exactly at z = 0; nearer points (z > 0) grow away from the centre.
    Size win = Director::getInstance()->getWinSize();
    float eye = win.height / 1.1566f;
    // At a height of 640 the eye is about 553 away, so z = 100 gives k of about 1.22 and a point
    // 100 from the centre lands 122 from it. The lower bound of 1 keeps points at or behind the
    // eye from dividing by zero or flipping over.
    float k = eye / std::max(1.f, eye - v.z);
    float cx = win.width / 2.f;
    float cy = win.height / 2.f;
    return {cx + (v.x - cx) * k, cy + (v.y - cy) * k};
}

void NodeGrid::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!visible_) {
        return;
    }
    if (!renderer || !active_ || current_.empty()) {
        Node::visit(renderer, parentTransform);
        return;
    }
    Rect rect = getGridRect();
    Vec2 ppu = renderer->getPixelsPerUnit();
    // The texture matches the rectangle's size in screen pixels, at least 1, and is remade only
    // when that size changes.
    int w = std::max(1, static_cast<int>(std::lround(rect.size.width * ppu.x)));
    int h = std::max(1, static_cast<int>(std::lround(rect.size.height * ppu.y)));
    if (!target_ || target_->getPixelsWide() != w || target_->getPixelsHigh() != h) {
        if (target_) {
            target_->release();
            target_ = nullptr;
        }
        target_ = Texture2D::createRenderTarget(w, h);
        if (target_) {
            // This reference keeps the texture between frames; it is released on a size change or
            // in the destructor.
            target_->retain();
        }
    }
    if (!target_ || !renderer->pushRenderTarget(target_, rect)) {
        Node::visit(renderer, parentTransform);
        return;
    }
    // The children keep their usual transform, since the target was pushed with the rectangle it
    // covers.
    Node::visit(renderer, parentTransform);
    renderer->popRenderTarget();

    std::vector<Vertex> mesh(current_.size());
    for (std::size_t k = 0; k < current_.size(); ++k) {
        Vec2 p = project(current_[k]);
        const GridVertex& o = original_[k];
        // The position comes from the moved point and the texture coordinate from its original
        // place, so the picture follows the mesh. A point that began halfway across keeps u = 0.5
        // wherever it goes.
        mesh[k] = Vertex{p.x,
                         p.y,
                         255,
                         255,
                         255,
                         255,
                         (o.x - rect.origin.x) / rect.size.width,
                         (o.y - rect.origin.y) / rect.size.height};
    }
    renderer->drawTriangles(target_, mesh.data(), mesh.size(), indices_.data(), indices_.size(),
                            BlendMode::Normal);
}

} // namespace ke
