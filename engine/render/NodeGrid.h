// render: a grid-effect node. While a grid effect runs on it (Waves3D), the node's children are drawn into
// a render-target texture covering the grid area (the whole design area unless set), and that picture is
// drawn as an N x M mesh whose vertices the effect moves; a vertex's z (towards the viewer) scales it away
// from the centre of the screen as a perspective camera would. With no effect running, or with no renderer
// (headless), it is a plain node. The mesh is computed either way, so its state can be checked headless.
#pragma once

#include "base/Ref.h"
#include "scene/Node.h"

#include <vector>

namespace ke {

class Texture2D;

struct GridVertex {
    float x = 0.f, y = 0.f, z = 0.f;
};

class NodeGrid : public Node {
public:
    KE_CREATE_FUNC(NodeGrid)
    ~NodeGrid() override;

    // The area the grid covers, in world coordinates. Default: the design area.
    void setGridRect(const Rect& rect);
    Rect getGridRect() const;

    // Makes a flat grid of columns x rows cells and switches the effect on.
    void startGrid(int columns, int rows);
    void stopGrid();
    bool isGridActive() const { return active_; }
    int getGridColumns() const { return columns_; }
    int getGridRows() const { return rows_; }

    // Vertex (i, j), i = 0..columns, j = 0..rows. The flat grid's one, and the current one.
    GridVertex getOriginalVertex(int i, int j) const;
    GridVertex getVertex(int i, int j) const;
    void setVertex(int i, int j, const GridVertex& vertex);

    // Where a grid vertex lands on screen after the perspective.
    Vec2 project(const GridVertex& vertex) const;

    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;
    const char* getTypeName() const override { return "NodeGrid"; }

private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_ + 1) +
               static_cast<std::size_t>(i);
    }

    Rect gridRect_;
    bool customRect_ = false;
    bool active_ = false;
    int columns_ = 0, rows_ = 0;
    std::vector<GridVertex> original_, current_;
    Texture2D* target_ = nullptr;
    std::vector<uint16_t> indices_;
};

} // namespace ke
