// render: the 3D wave grid effect, run on a NodeGrid: every vertex of an N x M grid rises and falls
// (z = sin(time * waves * 2 pi + (x + y) / 100) * amplitude), so the picture ripples towards and away
// from the viewer. When the effect ends (or is stopped) the grid switches off and the node draws flat.
#pragma once

#include "action/Action.h"
#include "base/Geometry.h"

namespace ke {

class Waves3D : public ActionInterval {
public:
    // gridSize: columns x rows cells.
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

    void setAmplitudeRate(float rate) { amplitudeRate_ = rate; }
    float getAmplitude() const { return amplitude_; }

private:
    int columns_ = 1, rows_ = 1;
    unsigned int waves_ = 0;
    float amplitude_ = 0.f;
    float amplitudeRate_ = 1.f;
};

} // namespace ke
