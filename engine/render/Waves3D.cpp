/*
 * Ripples a NodeGrid in depth while the action runs: starting turns the grid on, each update sets
 * every vertex's z afresh, and stopping turns the grid off.
 */
#include "render/Waves3D.h"

#include "base/Log.h"
#include "render/NodeGrid.h"

#include <algorithm>
#include <cmath>

namespace ke {

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* action = new Waves3D();
    action->initWithDuration(duration);
    // Fractions are cut off and at least one cell is kept: 15.9 gives 15, 0 gives 1.
    action->columns_ = std::max(1, static_cast<int>(gridSize.width));
    action->rows_ = std::max(1, static_cast<int>(gridSize.height));
    action->waves_ = waves;
    action->amplitude_ = amplitude;
    action->autorelease();
    return action;
}

void Waves3D::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* grid = dynamic_cast<NodeGrid*>(target);
    if (!grid) {
        KE_LOG_WARN("Waves3D: target '%s' is not a grid node; the wave is not shown",
                    target ? target->getName().c_str() : "");
        return;
    }
    grid->startGrid(columns_, rows_);
}

void Waves3D::update(float t) {
    auto* grid = dynamic_cast<NodeGrid*>(target_);
    if (!grid || !grid->isGridActive()) {
        return;
    }
    const float phase = t * static_cast<float>(waves_) * 2.f * 3.14159265f;
    // Bounds are inclusive because N cells have N + 1 vertex lines.
    for (int i = 0; i <= grid->getGridColumns(); ++i) {
        for (int j = 0; j <= grid->getGridRows(); ++j) {
            // Starting from the original vertex keeps offsets from piling up between updates.
            GridVertex v = grid->getOriginalVertex(i, j);
            v.z = std::sin(phase + (v.y + v.x) * 0.01f) * amplitude_ * amplitudeRate_;
            grid->setVertex(i, j, v);
        }
    }
}

void Waves3D::stop() {
    // With a null or non-grid target the cast gives null, and only the base stop runs.
    if (auto* grid = dynamic_cast<NodeGrid*>(target_)) {
        grid->stopGrid();
    }
    ActionInterval::stop();
}

} // namespace ke
