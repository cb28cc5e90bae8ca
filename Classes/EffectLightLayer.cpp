/*
 * Builds a dimming cover with two beam-shaped holes and animates the beams. The same two sprites
 * serve as stencil and as visible light, so one action on a beam moves both its hole and its glow.
 * init only folds the beams; hiding the cover as well takes hideEffect, which also restores the
 * pose that showEffect starts from.
 */
#include "EffectLightLayer.h"

#include "action/Actions.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/Sprite.h"
#include "scene/Director.h"

namespace {

// The beams mirror each other about x = 320, each 499 units away from it.
const ke::Vec2 kBeamAPosition(819.f, 1002.f);
const ke::Vec2 kBeamBPosition(-179.f, 1002.f);
const ke::Color3B kBeamAColor(0, 0, 0);
const ke::Color3B kBeamBColor(255, 127, 0);

// The two turns are relative and cancel out, so the beam is back at its starting angle every 2 s
// and does not drift.
ke::Action* swing(float first) {
    return ke::RepeatForever::create(
        ke::Sequence::create(ke::RotateBy::create(EffectLightLayer::BEAM_SWING_TIME, first),
                             ke::RotateBy::create(EffectLightLayer::BEAM_SWING_TIME, -first)));
}

} // namespace

EffectLightLayer* EffectLightLayer::create() {
    return ke::createRef<EffectLightLayer>();
}

EffectLightLayer::~EffectLightLayer() = default;

bool EffectLightLayer::init() {
    if (!ke::Layer::init()) {
        return false;
    }
    clipper = ke::ClippingNode::create();
    clipper->setInverted(true);
    clipper->setAlphaThreshold(STENCIL_ALPHA_THRESHOLD);
    addChild(clipper);

    const ke::Size window = ke::Director::getInstance()->getWinSize();
    ke::DrawNode* cover = ke::DrawNode::create();
    cover->drawSolidRect(ke::Vec2::ZERO, ke::Vec2(window.width, window.height),
                         ke::Color4F(0.f, 0.f, 0.f, COVER_ALPHA));
    clipper->addChild(cover);

    ke::Node* stencil = ke::Node::create();
    clipper->setStencil(stencil);
    // Added after the clipper, so the beams are drawn on top of the cover.
    addChild(stencil);

    beamA = ke::Sprite::create(BEAM_IMAGE);
    beamA->setAnchorPoint(ke::Vec2(0.5f, 1.f));
    beamA->setScaleY(0.f);
    beamA->setPosition(kBeamAPosition);
    beamA->setColor(kBeamAColor);
    stencil->addChild(beamA);

    beamB = ke::Sprite::create(BEAM_IMAGE);
    beamB->setAnchorPoint(ke::Vec2(0.5f, 1.f));
    beamB->setScaleY(0.f);
    beamB->setColor(kBeamBColor);
    beamB->setPosition(kBeamBPosition);
    stencil->addChild(beamB);
    return true;
}

// Stops no earlier actions: call hideEffect before showing again, or each beam gets a second
// endless swing on top of the first.
void EffectLightLayer::showEffect() {
    setVisible(true);
    for (ke::Sprite* beam : {beamA, beamB}) {
        beam->runAction(ke::ScaleTo::create(BEAM_OPEN_TIME, BEAM_SCALE_X, BEAM_SCALE_Y));
    }
    beamA->runAction(swing(BEAM_SWING));
    beamB->runAction(swing(-BEAM_SWING));
}

void EffectLightLayer::hideEffect() {
    setVisible(false);
    for (ke::Sprite* beam : {beamA, beamB}) {
        beam->stopAllActions();
        // Stopping in mid-swing leaves the beam tilted, and since the swing is relative, the next
        // show would swing around that tilt.
        beam->setRotation(0.f);
        beam->setScaleY(0.f);
    }
}
