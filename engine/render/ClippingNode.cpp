/*
 * Shows a node's children through a mask laid down by another node's shape. visit() opens a clip
 * on the renderer, visits the stencil to mark the area, ends the marking, draws the content and
 * pops the clip, in that order. The stencil is a retained pointer and not a child, so the enter,
 * exit and cleanup overrides pass each call on to it by hand for as long as it has no parent.
 */
#include "render/ClippingNode.h"

#include "render/Renderer.h"

#include <algorithm>

namespace ke {

ClippingNode* ClippingNode::create() {
    return createRef<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    if (node) {
        node->setStencil(stencil);
    }
    return node;
}

bool ClippingNode::init() {
    return Node::init();
}

ClippingNode::~ClippingNode() {
    if (stencil_) {
        stencil_->release();
    }
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) {
        return;
    }
    // Retained before the old stencil is let go, and stencil_ is switched first too, so the old
    // one's exit callbacks already find the new one in place.
    if (stencil) {
        stencil->retain();
    }
    Node* old = stencil_;
    stencil_ = stencil;
    if (old) {
        // A stencil with a parent gets its exit calls from that side, so only a parentless one is
        // taken out of the scene here.
        if (running_ && !old->getParent() && old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->release();
    }
    // A stencil set while this node is already running has missed both enter calls, so they are
    // made up here. The ownership check also covers a null stencil.
    if (running_ && ownsStencilLifecycle() && !stencil_->isRunning()) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (ownsStencilLifecycle() && !stencil_->isRunning()) {
        stencil_->onEnter();
    }
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (ownsStencilLifecycle()) {
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExitTransitionDidStart() {
    // The stencil leaves before the node itself, the reverse of the order in which they entered.
    if (ownsStencilLifecycle() && stencil_->isRunning()) {
        stencil_->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (ownsStencilLifecycle() && stencil_->isRunning()) {
        stencil_->onExit();
    }
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (ownsStencilLifecycle()) {
        stencil_->cleanup();
    }
    Node::cleanup();
}

// Children with a negative z go behind the node's own drawing, the rest in front. The first loop
// stops at the first child with z 0 or more, so it counts on children_ being sorted by z.
void ClippingNode::visitContent(Renderer* renderer, const AffineTransform& transform) {
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->getLocalZOrder() < 0; ++i) {
        children_[i]->visit(renderer, transform);
    }
    draw(renderer, transform);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, transform);
    }
}

void ClippingNode::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!visible_) {
        return;
    }
    AffineTransform transform = getNodeToParentTransform().then(parentTransform);
    if (!renderer) {
        visitContent(renderer, transform); // headless: the tree is walked, nothing drawn
        return;
    }
    // Nothing to show, so no stencil pass either: on a target without a stencil it would move the frame
    // onto the renderer's canvas for nothing (the loading bar's clip before its first coin flies).
    if (std::none_of(children_.begin(), children_.end(),
                     [](const Node* child) { return child->isVisible(); })) {
        return;
    }
    if (!stencil_ || !stencil_->isVisible()) {
        if (inverted_) {
            visitContent(renderer, transform);
        }
        return;
    }
    if (!renderer->beginClipStencil(alphaThreshold_, inverted_)) {
        visitContent(renderer, transform); // the backend cannot clip here: better shown than lost
        return;
    }
    // The stencil gets the same transform as the children, which places it in this node's
    // coordinates.
    stencil_->visit(renderer, transform);
    renderer->endClipStencil();
    visitContent(renderer, transform);
    renderer->popClip();
}

} // namespace ke
