// scene: the root of a running node tree, and the plain full-screen layer.
#pragma once

#include "scene/Node.h"

namespace ke {

// A scene fills the design area; its position places its lower-left corner.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    const char* getTypeName() const override { return "Scene"; }
};

// A full-screen node for screens and pop-ups to derive from. Like a scene, positioned by its
// lower-left corner; scaling turns around its centre.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    const char* getTypeName() const override { return "Layer"; }
};

} // namespace ke
