// render: a node that shows its children only inside (or, inverted, outside) the shape of a stencil node.
//
// The stencil is not a child: it is drawn in the clipping node's coordinates into the stencil buffer only,
// never shown. With an alpha threshold below 1, only stencil pixels whose alpha is above it count (a
// sprite's transparent parts then clip); at 1 (the default) the stencil's whole geometry counts. Clipping
// nodes nest: content inside two of them shows only where both allow. Without a stencil nothing shows
// (everything, when inverted); without a visible child nothing is drawn at all, stencil included. The
// stencil runs its actions while the clipping node is in the scene, unless it is also in the tree
// somewhere else (then it lives there).
#pragma once

#include "scene/Node.h"

namespace ke {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    bool init() override;
    ~ClippingNode() override;

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    void visit(Renderer* renderer, const AffineTransform& parentTransform) override;
    const char* getTypeName() const override { return "ClippingNode"; }

private:
    // The stencil follows this node's lifecycle only while nobody else parents it.
    bool ownsStencilLifecycle() const { return stencil_ && !stencil_->getParent(); }
    void visitContent(Renderer* renderer, const AffineTransform& transform);

    Node* stencil_ = nullptr;
    float alphaThreshold_ = 1.f;
    bool inverted_ = false;
};

} // namespace ke
