// render: the interface every drawing backend implements. The director brackets each frame with
// beginFrame/endFrame and nodes issue their drawing between the two from their draw() overrides.
#pragma once

namespace ke {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
};

} // namespace ke
